/*
 * Maps an import format to the German title, the subtitle and the one symbol character shown for
 * it. It is a plain lookup without state: ImportSourceTile calls it once, in its constructor, and
 * copies the result into its labels. The symbol is either an icon code point or an ordinary
 * letter, and the tile chooses the font by that character's value.
 */
#include "app/integration/import/screen/ImportSourceInfo.h"

#include "app/ui/widgets/MaterialIcons.h"

namespace lockmere {

namespace {

// Drawn as a bold letter, not from the icon font.
constexpr char16_t kGoogleLetter = u'G';

}  // namespace

// The switch has no default, so a format added without a case would get the vault file's texts
// from the end of the function.
ImportSourceInfo ImportSourceInfo::of(ImportFormat format) {
    switch (format) {
        case ImportFormat::bitwarden:
            return {QStringLiteral("Bitwarden (CSV)"), QStringLiteral("Export aus Bitwarden als CSV-Datei."),
                    icons::security};
        case ImportFormat::keepass:
            return {QStringLiteral("KeePass (CSV)"), QStringLiteral("Export aus KeePass/KeePassXC als CSV."),
                    icons::key};
        case ImportFormat::onePassword:
            return {QStringLiteral("1Password (CSV)"), QStringLiteral("Export aus 1Password als CSV-Datei."),
                    icons::password};
        // The letter is 0x47, below the tile's limit of 0xE000, so it is drawn in the bold text
        // font.
        case ImportFormat::googlePasswords:
            return {QStringLiteral("Google Passwortmanager (CSV)"),
                    QStringLiteral("Export aus Google Chrome / Google Passwortmanager."), kGoogleLetter};
        case ImportFormat::lastPass:
            return {QStringLiteral("LastPass (CSV)"), QStringLiteral("Advanced > Export > LastPass CSV File."),
                    icons::lockClock};
        case ImportFormat::protonPass:
            return {QStringLiteral("Proton Pass (CSV)"), QStringLiteral("Einstellungen > Daten exportieren > CSV."),
                    icons::security};
        case ImportFormat::kdbx:
            return {QStringLiteral("KeePass (.kdbx)"),
                    QStringLiteral("Direkt aus einer KeePass .kdbx-Datei importieren."), icons::vpnKey};
        case ImportFormat::vaultFile:
            break;
    }
    return {QStringLiteral("Lockmere (.vault)"), QStringLiteral("Verschlüsselte Lockmere-Sicherungsdatei."),
            icons::lockOutline};
}

}  // namespace lockmere

#include "app/integration/import/screen/ImportSourceInfo.h"

#include "app/integration/import/screen/ImportGlyphs.h"

namespace lockmere {

ImportSourceInfo ImportSourceInfo::of(ImportFormat format) {
    switch (format) {
        case ImportFormat::bitwarden:
            return {QStringLiteral("Bitwarden (CSV)"), QStringLiteral("Export aus Bitwarden als CSV-Datei."),
                    importGlyphs::security};
        case ImportFormat::keepass:
            return {QStringLiteral("KeePass (CSV)"), QStringLiteral("Export aus KeePass/KeePassXC als CSV."),
                    importGlyphs::key};
        case ImportFormat::onePassword:
            return {QStringLiteral("1Password (CSV)"), QStringLiteral("Export aus 1Password als CSV-Datei."),
                    importGlyphs::password};
        case ImportFormat::googlePasswords:
            return {QStringLiteral("Google Passwortmanager (CSV)"),
                    QStringLiteral("Export aus Google Chrome / Google Passwortmanager."), importGlyphs::googleG};
        case ImportFormat::lastPass:
            return {QStringLiteral("LastPass (CSV)"), QStringLiteral("Advanced > Export > LastPass CSV File."),
                    importGlyphs::lockClock};
        case ImportFormat::protonPass:
            return {QStringLiteral("Proton Pass (CSV)"), QStringLiteral("Einstellungen > Daten exportieren > CSV."),
                    importGlyphs::security};
        case ImportFormat::kdbx:
            return {QStringLiteral("KeePass (.kdbx)"),
                    QStringLiteral("Direkt aus einer KeePass .kdbx-Datei importieren."), importGlyphs::vpnKey};
        case ImportFormat::vaultFile:
            break;
    }
    return {QStringLiteral("Lockmere (.vault)"), QStringLiteral("Verschlüsselte Lockmere-Sicherungsdatei."),
            importGlyphs::lockOutline};
}

}  // namespace lockmere

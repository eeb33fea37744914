/*
 * Picks a message in two stages: first by the step that failed, then, for some steps, by the
 * dynamic type of the error. The same exception can therefore read differently depending on the
 * action passed with it. Steps that return a fixed text ignore the error entirely. Nothing is
 * thrown or logged here; the caller only gets a string to show.
 */
#include "app/integration/IntegrationFailureText.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"

namespace lockmere {

namespace {

// A pointer cast gives null on a mismatch where a reference cast would throw, so the result can be
// tested and used within one if. It also matches types derived from E.
template <typename E>
const E* as(const std::exception& error) {
    return dynamic_cast<const E*>(&error);
}

// The first matching type wins, so a new exception type that derives from one already tested must
// be checked before it.
QString vaultFileFailureText(const std::exception& error) {
    if (as<VaultCryptoException>(error))
        return QStringLiteral(
            "Tresor-Datei konnte nicht entschlüsselt werden. Mögliche Ursachen:\n• Falsches Passwort für die "
            "Import-Datei\n• Datei ist beschädigt oder unvollständig");
    // The cause is appended to the fixed prefix: a message "X" is shown as "Schlüsselableitung
    // fehlgeschlagen: X".
    if (const auto* derivation = as<KeyDerivationException>(error))
        return QStringLiteral("Schlüsselableitung fehlgeschlagen: ") + derivation->message();
    if (as<JsonSyntaxError>(error))
        return QStringLiteral("Die Datei enthält kein gültiges Tresor-Format (JSON-Fehler: ") +
               QString::fromUtf8(error.what()) +
               QStringLiteral("). Bitte eine exportierte .vault-/.lockmere-Datei wählen.");
    return QStringLiteral("Vault-Import fehlgeschlagen.");
}

}  // namespace

QString integrationFailureText(IntegrationAction action, const std::exception& error) {
    switch (action) {
        case IntegrationAction::importRun:
            // VaultServiceException is looked for in this step only; in the others it gets the
            // text that step has for unrecognised errors.
            if (const auto* refused = as<VaultServiceException>(error))
                return QStringLiteral("Import abgebrochen: ") + refused->message();
            return QStringLiteral("Import fehlgeschlagen — bitte Datei prüfen.");
        case IntegrationAction::importReadText:
            if (const auto* csv = as<CsvReadException>(error))
                return csv->message();
            return QStringLiteral("Datei konnte nicht gelesen werden.");
        case IntegrationAction::importParseCsv:
            if (const auto* csv = as<CsvImportException>(error))
                return csv->message() +
                       QStringLiteral(
                           "\n\nTipps: Prüfe ob die CSV mit Komma (,) oder Semikolon (;) getrennt ist und ob das "
                           "gewählte Quellformat zur Datei passt.");
            return QStringLiteral("CSV-Parse fehlgeschlagen.\n\nStelle sicher, dass die Datei eine gültige CSV ist.");
        case IntegrationAction::importReadFile:
            return QStringLiteral("Datei konnte nicht gelesen werden.");
        case IntegrationAction::importKdbx:
            // The importer's message is shown as it is, without a prefix, so it has to make sense
            // to the user by itself.
            if (const auto* kdbx = as<KdbxImportException>(error))
                return kdbx->message();
            return QStringLiteral("KDBX-Import fehlgeschlagen — bitte Datei und Passwort prüfen.");
        case IntegrationAction::importVaultFile:
            return vaultFileFailureText(error);
        case IntegrationAction::importPickFile:
            return QStringLiteral("Dateizugriff fehlgeschlagen.");
        case IntegrationAction::exportEncrypted:
            return QStringLiteral("Export fehlgeschlagen.");
        case IntegrationAction::exportCsv:
            return QStringLiteral("CSV-Export fehlgeschlagen.");
        case IntegrationAction::exportAllVaults:
            return QStringLiteral("Batch-Export fehlgeschlagen.");
        case IntegrationAction::updateDownload:
            return QStringLiteral("Download fehlgeschlagen. Bitte Verbindung prüfen.");
        case IntegrationAction::updateInstall:
            return QStringLiteral("Installation fehlgeschlagen. Bitte erneut versuchen.");
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new action has no case.
    return QString();
}

}  // namespace lockmere

// The texts the import screen, the export and the update dialog show for a failed step, chosen by
// the error's type.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/platform/network/TransportErrors.h"

#include "tests/support/FailureTexts.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

using test::failureFrom;
using Case = test::FailureTextCase<IntegrationAction>;

// Binds the shared table check to integrationFailureText, so each row needs just the step, the
// error and the expected text.
void expectTexts(const std::vector<Case>& cases) {
    test::expectCaughtFailureTexts(
        cases, [](IntegrationAction a, const std::exception& e) { return integrationFailureText(a, e); });
}

// Neutral on purpose: the words of the step's texts ("CSV", "KDBX", "Passwort") decide nothing.
const QString kNeutral = QStringLiteral("CSV KDBX Passwort JSON");

// The same error type can give different texts in different steps. CsvReadException shows its own
// message while text is read, a fixed sentence while CSV is parsed, and the general unreadable
// text while a file is read.
TEST(IntegrationFailureText, ImportStepsByType) {
    // Added after the error's own message, which is why it starts with a blank line.
    const QString csvHint = QStringLiteral(
        "\n\nTipps: Prüfe ob die CSV mit Komma (,) oder Semikolon (;) getrennt ist und ob das gewählte Quellformat "
        "zur Datei passt.");
    // Shared by two steps: a storage error while reading text, and a CSV read error while reading
    // a file.
    const QString unreadable = QStringLiteral("Datei konnte nicht gelesen werden.");
    // Where kNeutral appears in the expected text, the error's message is passed on to the user;
    // elsewhere it must be replaced. The plain runtime_error whose message begins with
    // "KdbxImportException" gets the general KDBX text, so a type name inside the words doesn't
    // count.
    expectTexts({
        {IntegrationAction::importRun, failureFrom(VaultServiceException(kNeutral, ErrorKind::tooLarge)),
         QStringLiteral("Import abgebrochen: ") + kNeutral},
        {IntegrationAction::importRun, failureFrom(CsvImportException(kNeutral)),
         QStringLiteral("Import fehlgeschlagen — bitte Datei prüfen.")},
        {IntegrationAction::importReadText, failureFrom(CsvReadException(kNeutral)), kNeutral},
        {IntegrationAction::importReadText, failureFrom(LocalStorageException(kNeutral, ErrorKind::storage)),
         unreadable},
        {IntegrationAction::importParseCsv, failureFrom(CsvImportException(kNeutral)), kNeutral + csvHint},
        {IntegrationAction::importParseCsv, failureFrom(CsvReadException(kNeutral)),
         QStringLiteral("CSV-Parse fehlgeschlagen.\n\nStelle sicher, dass die Datei eine gültige CSV ist.")},
        {IntegrationAction::importReadFile, failureFrom(CsvReadException(kNeutral)), unreadable},
        {IntegrationAction::importKdbx, failureFrom(KdbxImportException(kNeutral)), kNeutral},
        {IntegrationAction::importKdbx, failureFrom(std::runtime_error("KdbxImportException: x")),
         QStringLiteral("KDBX-Import fehlgeschlagen — bitte Datei und Passwort prüfen.")},
        {IntegrationAction::importPickFile, failureFrom(std::runtime_error("x")),
         QStringLiteral("Dateizugriff fehlgeschlagen.")},
    });
}

TEST(IntegrationFailureText, VaultFileImportByType) {
    // Two rows pass on the error's message: key derivation after a fixed opening, and the JSON
    // syntax error inside parentheses. The wrong password row drops it and names two possible
    // causes, a wrong password or a damaged file. JsonShapeError carries the word "JSON" as its
    // message yet gets the general text, since its type isn't the syntax error.
    expectTexts({
        {IntegrationAction::importVaultFile, failureFrom(VaultCryptoException(kNeutral, ErrorKind::wrongPassword)),
         QStringLiteral("Tresor-Datei konnte nicht entschlüsselt werden. Mögliche Ursachen:\n• Falsches Passwort "
                        "für die Import-Datei\n• Datei ist beschädigt oder unvollständig")},
        {IntegrationAction::importVaultFile,
         failureFrom(KeyDerivationException(kNeutral, KeyDerivationErrorReason::outOfMemory)),
         QStringLiteral("Schlüsselableitung fehlgeschlagen: ") + kNeutral},
        {IntegrationAction::importVaultFile, failureFrom(JsonSyntaxError("unexpected end")),
         QStringLiteral("Die Datei enthält kein gültiges Tresor-Format (JSON-Fehler: unexpected end). Bitte eine "
                        "exportierte .vault-/.lockmere-Datei wählen.")},
        // Other damaged data (a wrong shape, a failed tag outside the vault crypto) is no JSON error.
        {IntegrationAction::importVaultFile, failureFrom(JsonShapeError("JSON")),
         QStringLiteral("Vault-Import fehlgeschlagen.")},
        {IntegrationAction::importVaultFile, failureFrom(VaultServiceException(kNeutral, ErrorKind::corrupt)),
         QStringLiteral("Vault-Import fehlgeschlagen.")},
    });
}

// For these five steps the kind of error makes no difference to the text, unlike the import steps,
// where it selects the sentence.
TEST(IntegrationFailureText, ExportAndUpdateHaveOneTextEach) {
    // A storage error, a network error and a plain standard exception: three unrelated types, so a
    // special case for one of them would show up.
    const std::exception_ptr failures[] = {failureFrom(LocalStorageException(kNeutral, ErrorKind::storage)),
                                           failureFrom(SocketException(kNeutral)),
                                           failureFrom(std::runtime_error("x"))};
    // An exception_ptr can be rethrown repeatedly, so one failure serves all five steps. Three
    // failures times five steps make 15 checks.
    for (const std::exception_ptr& failure : failures) {
        expectTexts({
            {IntegrationAction::exportEncrypted, failure, QStringLiteral("Export fehlgeschlagen.")},
            {IntegrationAction::exportCsv, failure, QStringLiteral("CSV-Export fehlgeschlagen.")},
            {IntegrationAction::exportAllVaults, failure, QStringLiteral("Batch-Export fehlgeschlagen.")},
            {IntegrationAction::updateDownload, failure,
             QStringLiteral("Download fehlgeschlagen. Bitte Verbindung prüfen.")},
            {IntegrationAction::updateInstall, failure,
             QStringLiteral("Installation fehlgeschlagen. Bitte erneut versuchen.")},
        });
    }
}

}  // namespace
}  // namespace lockmere

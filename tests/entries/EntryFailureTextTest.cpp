// The texts the entry screens show for a failed action, chosen by the error's type and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/entries/EntryFailureText.h"
#include "app/platform/network/TransportErrors.h"

#include "tests/support/FailureTexts.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

// One row of a test table: an action, the error it failed with, and the whole text expected on
// screen. Both tests share it, so a new case is a new row and needs no new code.
struct Case {
    EntryAction action;
    // Held as an exception_ptr so that errors of unrelated classes fit in one array without being
    // sliced to std::exception; the text depends on the exact class.
    std::exception_ptr error;
    QString text;
};

// Gets the text the way a catch block in the app would: the stored error is thrown again and
// caught by reference, so entryFailureText sees its real type. The pointer must not be null,
// because rethrowing a null exception_ptr is undefined. An error not derived from std::exception
// would leave this function uncaught.
QString textOf(const Case& c) {
    try {
        std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
        return entryFailureText(c.action, e);
    }
    return QString();
}

// The action stays the same in each row, so a difference in text can come from the error alone.
// Compare the rows that share a class: SyncApiException with 413 gives the size text but with 500
// the general one, and LocalStorageException changes its text with its ErrorKind.
TEST(EntryFailureText, SaveChosenByTypeAndKindNeverByWording) {
    const QString busy =
        QStringLiteral("Speichern fehlgeschlagen: Tresor ist gerade beschäftigt — bitte erneut versuchen.");
    const QString network = QStringLiteral("Speichern fehlgeschlagen: Netzwerkfehler — bitte erneut versuchen.");
    const QString tooLarge =
        QStringLiteral("Speichern fehlgeschlagen: Tresor zu groß — bitte alte Einträge archivieren.");
    const QString other = QStringLiteral("Speichern fehlgeschlagen: Bitte erneut versuchen.");
    // The messages are neutral on purpose: the words a keyword search would look for
    // ("timeout", "socket", "413", "mutex", "size") decide nothing.
    const QString plain = QStringLiteral("x");
    const EntryAction save = EntryAction::save;
    const Case cases[] = {
        {save, test::failureFrom(RequestTimeoutException(plain)), busy},
        {save, test::failureFrom(VaultServiceException(plain, ErrorKind::busy)), busy},
        {save, test::failureFrom(SocketException(plain)), network},
        {save, test::failureFrom(HttpClientException(plain)), network},
        {save, test::failureFrom(TlsException(plain)), network},
        {save, test::failureFrom(TandrelCloudException(plain, ErrorKind::network)), network},
        {save, test::failureFrom(SyncApiException(plain, 413)), tooLarge},
        {save, test::failureFrom(LocalStorageException(plain, ErrorKind::tooLarge)), tooLarge},
        {save, test::failureFrom(SyncApiException(plain, 500)), other},
        {save, test::failureFrom(vaultLockedError()), other},
        {save, test::failureFrom(LocalStorageException(plain, ErrorKind::storage)), other},
        // Wording alone does not classify: these texts would match the busy, network and size rows.
        {save, test::failureFrom(std::runtime_error("TimeoutException: mutex")), other},
        {save, test::failureFrom(std::runtime_error("socket closed, network down")), other},
        {save, test::failureFrom(VaultServiceException(QStringLiteral("413 toolarge size"))), other},
    };
    // The loop uses EXPECT, so one wrong row does not hide the rows after it. The type name is
    // printed because most rows carry the same message "x" and could not be told apart by it.
    for (const Case& c : cases) {
        const QString text = textOf(c);
        EXPECT_EQ(text, c.text) << errorTypeName(c.error).toStdString();
        // The save that failed was the local one: no text claims the vault was stored.
        EXPECT_FALSE(text.contains(QStringLiteral("gespeichert")));
    }
}

// Covers the actions other than save. The pairs show that action and type both count: a
// PasswordGeneratorException of kind invalid shows its own message for generatePassword, but the
// fixed settings text for generatorPreview.
TEST(EntryFailureText, OtherActionsByType) {
    const QString generator =
        QStringLiteral("Generator-Einstellungen ungültig — bitte mindestens eine Zeichen-Klasse aktivieren.");
    // A marker no fixed text contains: if it appears in a result, the error's own message was
    // passed through. The first row expects exactly that, the other rows expect it to be replaced.
    const QString neutral = QStringLiteral("neutral text");
    const Case cases[] = {
        // The form's generator shows the generator's own refusal, any other failure the settings text.
        {EntryAction::generatePassword, test::failureFrom(PasswordGeneratorException(neutral, ErrorKind::invalid)),
         neutral},
        {EntryAction::generatePassword, test::failureFrom(VaultServiceException(neutral, ErrorKind::invalid)),
         generator},
        {EntryAction::generatorPreview, test::failureFrom(PasswordGeneratorException(neutral, ErrorKind::invalid)),
         generator},
        {EntryAction::generatorPreview, test::failureFrom(std::runtime_error("invalid")), generator},
        {EntryAction::saveCategories, test::failureFrom(VaultServiceException(neutral, ErrorKind::locked)),
         QStringLiteral("Speichern fehlgeschlagen.")},
        {EntryAction::saveCategories, test::failureFrom(SocketException(neutral)),
         QStringLiteral("Speichern fehlgeschlagen.")},
        {EntryAction::breachCheck, test::failureFrom(SocketException(neutral)),
         QStringLiteral("Prüfung fehlgeschlagen. Bitte später erneut versuchen.")},
        {EntryAction::breachCheck, test::failureFrom(std::runtime_error("x")),
         QStringLiteral("Prüfung fehlgeschlagen. Bitte später erneut versuchen.")},
    };
    // The action is cast to a number so that it can be printed. Two rows share each action, so the
    // number narrows a failure to a pair and the compared texts show the rest.
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c), c.text) << static_cast<int>(c.action);
}

}  // namespace
}  // namespace lockmere

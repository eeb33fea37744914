// The texts the entry screens show for a failed action, chosen by the error's type and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/entries/EntryFailureText.h"
#include "app/platform/network/TransportErrors.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

struct Case {
    EntryAction action;
    std::exception_ptr error;
    QString text;
};

QString textOf(const Case& c) {
    try {
        std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
        return entryFailureText(c.action, e);
    }
    return QString();
}

template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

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
        {save, error(RequestTimeoutException(plain)), busy},
        {save, error(VaultServiceException(plain, ErrorKind::busy)), busy},
        {save, error(SocketException(plain)), network},
        {save, error(HttpClientException(plain)), network},
        {save, error(TlsException(plain)), network},
        {save, error(TandrelCloudException(plain, ErrorKind::network)), network},
        {save, error(SyncApiException(plain, 413)), tooLarge},
        {save, error(LocalStorageException(plain, ErrorKind::tooLarge)), tooLarge},
        {save, error(SyncApiException(plain, 500)), other},
        {save, error(vaultLockedError()), other},
        {save, error(LocalStorageException(plain, ErrorKind::storage)), other},
        // Wording alone does not classify: these texts would match the busy, network and size rows.
        {save, error(std::runtime_error("TimeoutException: mutex")), other},
        {save, error(std::runtime_error("socket closed, network down")), other},
        {save, error(VaultServiceException(QStringLiteral("413 toolarge size"))), other},
    };
    for (const Case& c : cases) {
        const QString text = textOf(c);
        EXPECT_EQ(text, c.text) << errorTypeName(c.error).toStdString();
        // The save that failed was the local one: no text claims the vault was stored.
        EXPECT_FALSE(text.contains(QStringLiteral("gespeichert")));
    }
}

TEST(EntryFailureText, OtherActionsByType) {
    const QString generator =
        QStringLiteral("Generator-Einstellungen ungültig — bitte mindestens eine Zeichen-Klasse aktivieren.");
    const QString neutral = QStringLiteral("neutral text");
    const Case cases[] = {
        // The form's generator shows the generator's own refusal, any other failure the settings text.
        {EntryAction::generatePassword, error(PasswordGeneratorException(neutral, ErrorKind::invalid)), neutral},
        {EntryAction::generatePassword, error(VaultServiceException(neutral, ErrorKind::invalid)), generator},
        {EntryAction::generatorPreview, error(PasswordGeneratorException(neutral, ErrorKind::invalid)), generator},
        {EntryAction::generatorPreview, error(std::runtime_error("invalid")), generator},
        {EntryAction::saveCategories, error(VaultServiceException(neutral, ErrorKind::locked)),
         QStringLiteral("Speichern fehlgeschlagen.")},
        {EntryAction::saveCategories, error(SocketException(neutral)), QStringLiteral("Speichern fehlgeschlagen.")},
        {EntryAction::breachCheck, error(SocketException(neutral)),
         QStringLiteral("Prüfung fehlgeschlagen. Bitte später erneut versuchen.")},
        {EntryAction::breachCheck, error(std::runtime_error("x")),
         QStringLiteral("Prüfung fehlgeschlagen. Bitte später erneut versuchen.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c), c.text) << static_cast<int>(c.action);
}

}  // namespace
}  // namespace lockmere

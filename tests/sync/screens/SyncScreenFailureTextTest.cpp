// The texts and banner kinds the sync screens show for a failed action, chosen by the error's type.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/CloudFailures.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/screens/SyncScreenFailureText.h"

#include "tests/support/FailureTexts.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

// Neutral on purpose: the words a keyword search would look for decide nothing.
const QString kNeutral = QStringLiteral("socket network offline");

// Two answers are checked for each failure, and they vary independently: the kind steers the
// banner, the text is what the user reads. Kind unknown goes with four different texts here, so
// neither can be derived from the other.
TEST(SyncScreenFailureText, ManualSyncByType) {
    const QString offline = QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen.");
    const QString failed = QStringLiteral("Synchronisation fehlgeschlagen. Bitte spaeter erneut versuchen.");
    const QString certificate = QStringLiteral(
        "Sichere Verbindung abgelehnt: Das Zertifikat des Servers passt nicht. Bitte später erneut "
        "versuchen oder die Netzwerk-Umgebung prüfen.");
    const QString signInAgain =
        QStringLiteral("Anmeldung abgelaufen. Bitte in den Sync-Einstellungen erneut anmelden.");
    struct Case {
        // An exception_ptr can hold a thrown value of any type. That lets the table end with a
        // plain int, which no handler for std::exception would catch and which still has to give
        // the general text.
        std::exception_ptr failure;
        SyncErrorKind kind;
        QString text;
    };
    // The type decides, not the wording or a similar name. A cloud exception marked
    // ErrorKind::network is still not offline and keeps its own message, and a runtime_error whose
    // message names SocketException gets only the general text. An expired session can arrive in
    // three forms, as a denied cloud error, a 401 or the sign-in-first error, and all three lead
    // to the same request to sign in. A 500 keeps the server's words.
    const Case cases[] = {
        {test::failureFrom(SocketException(kNeutral)), SyncErrorKind::network, offline},
        {test::failureFrom(HttpClientException(kNeutral)), SyncErrorKind::network, offline},
        // Only the connection failures count as offline, with their banner retry.
        {test::failureFrom(TlsException(kNeutral)), SyncErrorKind::unknown, certificate},
        {test::failureFrom(RequestTimeoutException(kNeutral)), SyncErrorKind::unknown, failed},
        // The server's refusal names itself; a refused session asks for a new sign-in.
        {test::failureFrom(TandrelCloudException(kNeutral, ErrorKind::network)), SyncErrorKind::unknown, kNeutral},
        {test::failureFrom(TandrelCloudException(kNeutral, ErrorKind::denied)), SyncErrorKind::unknown, signInAgain},
        {test::failureFrom(SyncApiException(kNeutral, 401)), SyncErrorKind::unknown, signInAgain},
        {test::failureFrom(SyncApiException(kNeutral, 500)), SyncErrorKind::unknown, kNeutral},
        {test::failureFrom(cloudSignInFirstError()), SyncErrorKind::unknown, signInAgain},
        {test::failureFrom(vaultLockedError()), SyncErrorKind::unknown, failed},
        {test::failureFrom(std::runtime_error("SocketException: network")), SyncErrorKind::unknown, failed},
        {std::make_exception_ptr(7), SyncErrorKind::unknown, failed},
    };
    for (const Case& c : cases) {
        // Several cases expect the same text, so the type name is printed to tell which one
        // failed. It is evaluated only on a mismatch.
        EXPECT_EQ(syncErrorKindOf(c.failure), c.kind) << errorTypeName(c.failure).toStdString();
        EXPECT_EQ(syncScreenFailureText(SyncScreenAction::manualSync, c.failure), c.text)
            << errorTypeName(c.failure).toStdString();
    }
    // Ties the shared function to the literal above, so the two cannot drift apart.
    EXPECT_EQ(syncOfflineText(), offline);
}

// What the sync screen's status says when the connection at start-up failed: the certificate and
// the session keep their causes; anything else is the offline mode.
TEST(SyncScreenFailureText, StartUpConnectionByCause) {
    // This wording differs from the offline text of the manual sync, because it also tells the
    // user that the app goes on working without the cloud.
    const QString offline = QStringLiteral("Cloud nicht erreichbar. Offline-Modus aktiv.");
    // The groups are coarser than for the manual sync: a timeout, a cloud error without a given
    // kind and an unrelated runtime_error all count as offline here. The certificate and sign-in
    // texts come from their functions, so these rows check which text is chosen, not how it is
    // worded.
    const std::pair<std::exception_ptr, QString> cases[] = {
        {test::failureFrom(TlsException(kNeutral)), syncCertificateText()},
        {test::failureFrom(TandrelCloudException(kNeutral, ErrorKind::denied)), syncSignInAgainText()},
        {test::failureFrom(cloudSignInFirstError()), syncSignInAgainText()},
        {test::failureFrom(SyncApiException(kNeutral, 401)), syncSignInAgainText()},
        {test::failureFrom(SocketException(kNeutral)), offline},
        {test::failureFrom(RequestTimeoutException(kNeutral)), offline},
        {test::failureFrom(TandrelCloudException(kNeutral)), offline},
        {test::failureFrom(std::runtime_error("x")), offline},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(syncConnectFailureText(failure), text) << errorTypeName(failure).toStdString();
}

// The action matters as much as the type. A 401 asks for a new sign-in during a manual sync but is
// simply a failed sign-in on the sign-in form, and a certificate failure gets its own text in the
// manual sync but the plain network text when a deletion is requested.
TEST(SyncScreenFailureText, OtherActionsByType) {
    struct Case {
        SyncScreenAction action;
        std::exception_ptr failure;
        QString text;
    };
    const QString signInFailed = QStringLiteral("Anmeldung fehlgeschlagen. Bitte erneut versuchen.");
    // On the sign-in form only the cloud's own exceptions keep their message. A 401 from the sync
    // API and a lost connection both fall back to the general sign-in text.
    const Case cases[] = {
        // The sign-in form shows the own cloud's texts, the conflict and revocation ones included.
        {SyncScreenAction::cloudSignIn, test::failureFrom(TandrelCloudException(kNeutral, ErrorKind::wrongPassword)),
         kNeutral},
        {SyncScreenAction::cloudSignIn, test::failureFrom(TandrelCloudAccessRevokedException(kNeutral)), kNeutral},
        {SyncScreenAction::cloudSignIn, test::failureFrom(cloudSignedOutError()), cloudSignedOutText()},
        {SyncScreenAction::cloudSignIn, test::failureFrom(SyncApiException(kNeutral, 401)), signInFailed},
        {SyncScreenAction::cloudSignIn, test::failureFrom(SocketException(kNeutral)), signInFailed},
        {SyncScreenAction::applyDownload, test::failureFrom(vaultLockedError()),
         QStringLiteral("Synchronisation abgeschlossen, aber lokale Aktualisierung fehlgeschlagen.")},
        {SyncScreenAction::deletionRequest, test::failureFrom(TlsException(kNeutral)),
         QStringLiteral("Netzwerk-Fehler. Bitte erneut versuchen.")},
        {SyncScreenAction::deletionRequest, test::failureFrom(std::runtime_error("x")),
         QStringLiteral("Netzwerk-Fehler. Bitte erneut versuchen.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(syncScreenFailureText(c.action, c.failure), c.text) << static_cast<int>(c.action);
}

}  // namespace
}  // namespace lockmere

// The texts the sharing and emergency screens show for a failed action, chosen by the error's type
// and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sharing/SharingFailureText.h"
#include "app/sharing/TimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

struct Case {
    SharingAction action;
    std::exception_ptr failure;
    QString text;
};

void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(sharingFailureText(c.action, c.failure), c.text)
            << static_cast<int>(c.action) << " " << errorTypeName(c.failure).toStdString();
}

// The messages name what a keyword search would look for ("timeout", "Zeitueberschreitung",
// "network"): they decide nothing.
const QString kNeutral = QStringLiteral("Zeitueberschreitung timeout network");

TEST(SharingFailureText, VaultSharingActionsByType) {
    const auto timeout = [] { return error(TimeLimitExceeded(std::chrono::seconds(30))); };
    const QString loadFailed = QStringLiteral("Sharing-Daten konnten nicht geladen werden. Bitte versuche es erneut.");
    const QString revokeFailed =
        QStringLiteral("Einladung konnte nicht zurückgezogen werden. Bitte versuche es erneut.");
    const QString removeFailed = QStringLiteral("Mitglied konnte nicht entfernt werden. Bitte versuche es erneut.");
    const QString convertFailed = QStringLiteral("Tresor konnte nicht freigegeben werden. Bitte versuche es erneut.");
    expectTexts({
        {SharingAction::load, timeout(),
         QStringLiteral("Zeitueberschreitung beim Laden der Sharing-Daten (30s). Bitte pruefe deine "
                        "Internet-Verbindung und versuche es erneut.")},
        {SharingAction::load, error(RequestTimeoutException(kNeutral)), loadFailed},
        {SharingAction::load, error(TandrelCloudException(kNeutral, ErrorKind::network)), loadFailed},
        {SharingAction::load, error(std::runtime_error("TimeoutException after 30s")), loadFailed},
        {SharingAction::revoke, timeout(),
         QStringLiteral("Zeitueberschreitung (30s) beim Zurueckziehen. Bitte erneut versuchen.")},
        {SharingAction::revoke, error(SyncApiException(kNeutral, 404)), revokeFailed},
        {SharingAction::removeMember, timeout(),
         QStringLiteral("Zeitueberschreitung (30s) beim Entfernen. Bitte erneut versuchen.")},
        {SharingAction::removeMember, error(SyncApiException(kNeutral, 403)), removeFailed},
        // The service's own texts stay out of the sharing screen, a time-out included.
        {SharingAction::convert, timeout(), convertFailed},
        {SharingAction::convert, error(vaultLockedError()), convertFailed},
        {SharingAction::invite, error(SocketException(kNeutral)),
         QStringLiteral("Einladung konnte nicht gesendet werden. Bitte versuche es erneut.")},
        {SharingAction::accept, error(VaultServiceException(kNeutral, ErrorKind::wrongPassword)),
         QStringLiteral("Einladung konnte nicht akzeptiert werden. Bitte versuche es erneut.")},
        {SharingAction::reject, error(EmergencyServiceException(kNeutral)),
         QStringLiteral("Einladung konnte nicht abgelehnt werden. Bitte versuche es erneut.")},
        {SharingAction::reject, std::make_exception_ptr(42),
         QStringLiteral("Einladung konnte nicht abgelehnt werden. Bitte versuche es erneut.")},
    });
}

TEST(SharingFailureText, EmergencyActionsByTypeAndKind) {
    const QString offline = QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen.");
    const QString actionFailed = QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen.");
    const QString neutral = QStringLiteral("neutral");
    expectTexts({
        // An emergency failure keeps its own German text, the network ones among them.
        {SharingAction::emergencyAction, error(EmergencyServiceException(neutral)), neutral},
        {SharingAction::emergencyAction, error(EmergencyNetworkException(neutral)), neutral},
        {SharingAction::emergencyAction,
         error(EmergencyKeypairException(neutral, EmergencyKeypairError::localBlobCorrupt)), neutral},
        // A transport failure that reached the screen unmapped has the kind `network`.
        {SharingAction::emergencyAction, error(TlsException(neutral)), offline},
        {SharingAction::emergencyAction, error(SocketException(neutral)), offline},
        {SharingAction::emergencyAction, error(RequestTimeoutException(neutral)), offline},
        {SharingAction::emergencyAction, error(std::invalid_argument("network socket unreachable")), actionFailed},
        {SharingAction::emergencyAction, error(JsonShapeError("data is not an object")), actionFailed},
        {SharingAction::emergencyAction, error(TimeLimitExceeded(std::chrono::seconds(30))), actionFailed},
        {SharingAction::emergencyKeypair,
         error(EmergencyKeypairException(neutral, EmergencyKeypairError::wrongMasterPassword)), neutral},
        {SharingAction::emergencyContactsLoad, error(EmergencyNetworkException(neutral)), neutral},
        {SharingAction::emergencyContactsLoad, error(SocketException(neutral)),
         QStringLiteral("Laden fehlgeschlagen. Bitte erneut versuchen.")},
        {SharingAction::emergencyInvitesLoad, error(EmergencyServiceException(neutral)), neutral},
        {SharingAction::emergencyInvitesLoad, error(std::runtime_error("x")),
         QStringLiteral("Fehler beim Laden der Einladungen.")},
    });
}

}  // namespace
}  // namespace lockmere

// The texts the sharing and emergency screens show for a failed action, chosen by the error's type
// and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sharing/SharingFailureText.h"
#include "app/sharing/TimeLimit.h"

#include "tests/support/FailureTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

using test::failureFrom;
using Case = test::FailureTextCase<SharingAction>;

// Runs a table of action, error and expected text through sharingFailureText, so the tests below
// hold nothing but their cases.
void expectTexts(const std::vector<Case>& cases) {
    test::expectFailureTexts(cases,
                             [](SharingAction a, const std::exception_ptr& f) { return sharingFailureText(a, f); });
}

// The messages name what a keyword search would look for ("timeout", "Zeitueberschreitung",
// "network"): they decide nothing.
const QString kNeutral = QStringLiteral("Zeitueberschreitung timeout network");

// A time limit that runs out has a text of its own for load, revoke and removeMember. The other
// pairs here get the general text of their action, whatever the error's message says: revoking
// with a 404 whose message contains "timeout" still gives the plain revoke failure.
TEST(SharingFailureText, VaultSharingActionsByType) {
    // The limit set by the app itself. A RequestTimeoutException comes from the transport and is a
    // different type, so for load it gives the general text and not the one about 30 seconds.
    const auto timeout = [] { return failureFrom(TimeLimitExceeded(std::chrono::seconds(30))); };
    const QString loadFailed = QStringLiteral("Sharing-Daten konnten nicht geladen werden. Bitte versuche es erneut.");
    // Texts are compared character by character, and their spelling is not uniform: this one has
    // an umlaut, while the time-out text for the same action writes "Zurueckziehen".
    const QString revokeFailed =
        QStringLiteral("Einladung konnte nicht zurückgezogen werden. Bitte versuche es erneut.");
    const QString removeFailed = QStringLiteral("Mitglied konnte nicht entfernt werden. Bitte versuche es erneut.");
    // Expected for a time limit as well as for a locked vault, since converting has no separate
    // time-out text.
    const QString convertFailed = QStringLiteral("Tresor konnte nicht freigegeben werden. Bitte versuche es erneut.");
    // The last case throws an int. It is no std::exception, so a handler that caught just that
    // type would miss it, yet the user must still get the text for a failed rejection.
    expectTexts({
        {SharingAction::load, timeout(),
         QStringLiteral("Zeitueberschreitung beim Laden der Sharing-Daten (30s). Bitte pruefe deine "
                        "Internet-Verbindung und versuche es erneut.")},
        {SharingAction::load, failureFrom(RequestTimeoutException(kNeutral)), loadFailed},
        {SharingAction::load, failureFrom(TandrelCloudException(kNeutral, ErrorKind::network)), loadFailed},
        {SharingAction::load, failureFrom(std::runtime_error("TimeoutException after 30s")), loadFailed},
        {SharingAction::revoke, timeout(),
         QStringLiteral("Zeitueberschreitung (30s) beim Zurueckziehen. Bitte erneut versuchen.")},
        {SharingAction::revoke, failureFrom(SyncApiException(kNeutral, 404)), revokeFailed},
        {SharingAction::removeMember, timeout(),
         QStringLiteral("Zeitueberschreitung (30s) beim Entfernen. Bitte erneut versuchen.")},
        {SharingAction::removeMember, failureFrom(SyncApiException(kNeutral, 403)), removeFailed},
        // The service's own texts stay out of the sharing screen, a time-out included.
        {SharingAction::convert, timeout(), convertFailed},
        {SharingAction::convert, failureFrom(vaultLockedError()), convertFailed},
        {SharingAction::invite, failureFrom(SocketException(kNeutral)),
         QStringLiteral("Einladung konnte nicht gesendet werden. Bitte versuche es erneut.")},
        {SharingAction::accept, failureFrom(VaultServiceException(kNeutral, ErrorKind::wrongPassword)),
         QStringLiteral("Einladung konnte nicht akzeptiert werden. Bitte versuche es erneut.")},
        {SharingAction::reject, failureFrom(EmergencyServiceException(kNeutral)),
         QStringLiteral("Einladung konnte nicht abgelehnt werden. Bitte versuche es erneut.")},
        {SharingAction::reject, std::make_exception_ptr(42),
         QStringLiteral("Einladung konnte nicht abgelehnt werden. Bitte versuche es erneut.")},
    });
}

// Emergency errors come first and show their own message. For emergencyAction, a transport error
// then gives the offline text, and what remains gets the general text of the action.
TEST(SharingFailureText, EmergencyActionsByTypeAndKind) {
    // Belongs to emergencyAction: the same SocketException while loading contacts gives that
    // action's own loading text instead.
    const QString offline = QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen.");
    // Also the answer to an invalid_argument whose message speaks of network and socket, and to a
    // time limit, which has no text of its own here.
    const QString actionFailed = QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen.");
    // A marker: when it comes back as the result, the error's own message was passed through, and
    // when another text comes back, the message was replaced.
    const QString neutral = QStringLiteral("neutral");
    // The same type can lead to different results: an EmergencyServiceException shows its message
    // here, while in the sharing table above, for a rejection, it is replaced by the general text.
    expectTexts({
        // An emergency failure keeps its own German text, the network ones among them.
        {SharingAction::emergencyAction, failureFrom(EmergencyServiceException(neutral)), neutral},
        {SharingAction::emergencyAction, failureFrom(EmergencyNetworkException(neutral)), neutral},
        {SharingAction::emergencyAction,
         failureFrom(EmergencyKeypairException(neutral, EmergencyKeypairError::localBlobCorrupt)), neutral},
        // A transport failure that reached the screen unmapped has the kind `network`.
        {SharingAction::emergencyAction, failureFrom(TlsException(neutral)), offline},
        {SharingAction::emergencyAction, failureFrom(SocketException(neutral)), offline},
        {SharingAction::emergencyAction, failureFrom(RequestTimeoutException(neutral)), offline},
        {SharingAction::emergencyAction, failureFrom(std::invalid_argument("network socket unreachable")),
         actionFailed},
        {SharingAction::emergencyAction, failureFrom(JsonShapeError("data is not an object")), actionFailed},
        {SharingAction::emergencyAction, failureFrom(TimeLimitExceeded(std::chrono::seconds(30))), actionFailed},
        {SharingAction::emergencyKeypair,
         failureFrom(EmergencyKeypairException(neutral, EmergencyKeypairError::wrongMasterPassword)), neutral},
        {SharingAction::emergencyContactsLoad, failureFrom(EmergencyNetworkException(neutral)), neutral},
        {SharingAction::emergencyContactsLoad, failureFrom(SocketException(neutral)),
         QStringLiteral("Laden fehlgeschlagen. Bitte erneut versuchen.")},
        {SharingAction::emergencyInvitesLoad, failureFrom(EmergencyServiceException(neutral)), neutral},
        {SharingAction::emergencyInvitesLoad, failureFrom(std::runtime_error("x")),
         QStringLiteral("Fehler beim Laden der Einladungen.")},
    });
}

}  // namespace
}  // namespace lockmere

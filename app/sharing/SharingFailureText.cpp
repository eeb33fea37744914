/*
 * Turns a failed sharing or emergency action into one German sentence for the user. textsOf()
 * gives the texts and switches of the action, and sharingFailureText() rethrows the exception to
 * pick among them by its type. Whatever finds no special text ends in the action's general one, so
 * technical details stay out of the message.
 */
#include "app/sharing/SharingFailureText.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/Exceptions.h"
#include "app/sharing/TimeLimit.h"

namespace lockmere {

namespace {

// The switches default to off, so an action shows emergency or offline texts only where textsOf()
// turns them on.
struct ActionTexts {
    QString general;
    QString timeout;         // empty: a time-out reads as the general text
    bool emergency = false;  // the emergency exceptions' own texts are shown
    bool offline = false;    // a failure of kind `network` says that the server was not reached
};

ActionTexts textsOf(SharingAction action) {
    switch (action) {
        case SharingAction::load:
            return {QStringLiteral("Sharing-Daten konnten nicht geladen werden. Bitte versuche es erneut."),
                    QStringLiteral("Zeitueberschreitung beim Laden der Sharing-Daten (30s). Bitte pruefe deine "
                                   "Internet-Verbindung und versuche es erneut.")};
        case SharingAction::convert:
            return {QStringLiteral("Tresor konnte nicht freigegeben werden. Bitte versuche es erneut."), {}};
        case SharingAction::invite:
            return {QStringLiteral("Einladung konnte nicht gesendet werden. Bitte versuche es erneut."), {}};
        case SharingAction::accept:
            return {QStringLiteral("Einladung konnte nicht akzeptiert werden. Bitte versuche es erneut."), {}};
        case SharingAction::revoke:
            return {QStringLiteral("Einladung konnte nicht zurückgezogen werden. Bitte versuche es erneut."),
                    QStringLiteral("Zeitueberschreitung (30s) beim Zurueckziehen. Bitte erneut versuchen.")};
        case SharingAction::removeMember:
            return {QStringLiteral("Mitglied konnte nicht entfernt werden. Bitte versuche es erneut."),
                    QStringLiteral("Zeitueberschreitung (30s) beim Entfernen. Bitte erneut versuchen.")};
        case SharingAction::reject:
            return {QStringLiteral("Einladung konnte nicht abgelehnt werden. Bitte versuche es erneut."), {}};
        case SharingAction::emergencyAction:
        case SharingAction::emergencyKeypair:
            // The two values are emergency and offline, in member order. The two loading cases
            // below set only the first, so a network failure there reads as the general text.
            return {QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen."), {}, true, true};
        case SharingAction::emergencyContactsLoad:
            return {QStringLiteral("Laden fehlgeschlagen. Bitte erneut versuchen."), {}, true};
        case SharingAction::emergencyInvitesLoad:
            return {QStringLiteral("Fehler beim Laden der Einladungen."), {}, true};
    }
    // Reached only by a value without a case above; the message would then be empty.
    return {};
}

}  // namespace

QString sharingFailureText(SharingAction action, std::exception_ptr failure) {
    const ActionTexts texts = textsOf(action);
    try {
        // The first matching handler wins, so the specific types stand above std::exception. A
        // handler whose condition is false does not pass on to the next one but leaves the try
        // block.
        std::rethrow_exception(failure);
    } catch (const TimeLimitExceeded&) {
        if (!texts.timeout.isEmpty())
            return texts.timeout;
    } catch (const EmergencyServiceException& e) {
        // The exception's own message is shown for emergency actions; the same exception during an
        // invitation gives the general text.
        if (texts.emergency)
            return e.message();
    } catch (const std::exception& e) {
        // Example: a network failure gives this text for emergencyAction, but the general text for
        // load.
        if (texts.offline && errorKindOf(e) == ErrorKind::network)
            return QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen.");
    } catch (...) {
    }
    return texts.general;
}

}  // namespace lockmere

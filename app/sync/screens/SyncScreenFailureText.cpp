/*
 * Turns a caught exception into a banner kind or a German text by rethrowing it and catching by
 * type. The texts for a failed download or deletion request are fixed and do not look at the
 * exception.
 */
#include "app/sync/screens/SyncScreenFailureText.h"

#include "app/core/errors/Exceptions.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/SyncFailureText.h"

namespace lockmere {

QString syncOfflineText() { return QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen."); }

SyncErrorKind syncErrorKindOf(std::exception_ptr failure) {
    try {
        // The pointer must hold an exception, because rethrowing a null one is undefined
        // behaviour.
        std::rethrow_exception(failure);
    } catch (const SocketException&) {
        return SyncErrorKind::network;
    } catch (const HttpClientException&) {
        return SyncErrorKind::network;
    } catch (...) {
        return SyncErrorKind::unknown;
    }
}

QString syncScreenFailureText(SyncScreenAction action, std::exception_ptr failure) {
    switch (action) {
        case SyncScreenAction::cloudSignIn:
            try {
                std::rethrow_exception(failure);
            } catch (const TandrelCloudException& e) {
                return e.message();
            } catch (...) {
                return QStringLiteral("Anmeldung fehlgeschlagen. Bitte erneut versuchen.");
            }
        case SyncScreenAction::manualSync:
            // The network check comes first, so its offline text wins over any text syncCauseText
            // might give; the general text is used only when that function returns nothing.
            if (syncErrorKindOf(failure) == SyncErrorKind::network)
                return syncOfflineText();
            return syncCauseText(failure).value_or(
                QStringLiteral("Synchronisation fehlgeschlagen. Bitte spaeter erneut versuchen."));
        case SyncScreenAction::applyDownload:
            return QStringLiteral("Synchronisation abgeschlossen, aber lokale Aktualisierung fehlgeschlagen.");
        case SyncScreenAction::deletionRequest:
            return QStringLiteral("Netzwerk-Fehler. Bitte erneut versuchen.");
    }
    return QString();
}

}  // namespace lockmere

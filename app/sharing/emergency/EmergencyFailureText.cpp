/*
 * Turns a captured exception into text for the user or a log line. Both text functions rethrow the
 * pointer and let the order of the catch clauses choose, so an exception that brings its own
 * message wins over the fixed texts.
 */
#include "app/sharing/emergency/EmergencyFailureText.h"

#include "app/core/errors/FailureLog.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sharing/SharingLog.h"
#include "app/sharing/emergency/EmergencyExceptions.h"

namespace lockmere::emergency {

QString actionFailureText(std::exception_ptr failure) {
    try {
        // The pointer must hold an exception, because rethrowing a null one is undefined. The
        // throw stays inside this function, since the last clause catches whatever is left.
        std::rethrow_exception(failure);
    } catch (const EmergencyServiceException& e) {
        return e.message();
    } catch (const TransportException&) {
        return QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen.");
    } catch (...) {
        return QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen.");
    }
}

QString loadFailureText(std::exception_ptr failure, const QString& fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const EmergencyServiceException& e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}

void logFailure(const char* operation, std::exception_ptr failure) {
    lockmere::logFailure(lcSharing(), QString::fromLatin1(operation), failure);
}

}  // namespace lockmere::emergency

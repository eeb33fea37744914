/*
 * Sorts a caught exception into a German text for the user, a failure kind or a log line. Each
 * classifier rethrows the given pointer and lets its catch clauses decide, so their order matters
 * and the pointer must not be null. syncFailureText handles transport and reply problems itself,
 * asks syncCauseText about the rest and ends in a general sentence.
 */
#include "app/sync/SyncFailureText.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FormatException.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"

#include <nlohmann/json.hpp>

namespace lockmere {

namespace {

// The server no longer takes the session: the own cloud's or a drive's refusal of the sign-in.
bool isSessionFailure(const LockmereException& e) {
    // The kind alone is not enough: a denied error of a type outside this list does not ask the
    // user to sign in again. A new service's exception type belongs both here and in
    // isServerRefusal.
    const bool service = dynamic_cast<const TandrelCloudException*>(&e) || dynamic_cast<const SyncApiException*>(&e) ||
                         dynamic_cast<const DropboxSyncException*>(&e) ||
                         dynamic_cast<const GDriveSyncException*>(&e) || dynamic_cast<const OneDriveSyncException*>(&e);
    return service && e.errorKind() == ErrorKind::denied;
}

// An answer of the server that refused the request for another reason.
bool isServerRefusal(const LockmereException& e) {
    // Checks the type only, so it is also true for an expired session; callers have to ask
    // isSessionFailure first.
    return dynamic_cast<const TandrelCloudException*>(&e) || dynamic_cast<const SyncApiException*>(&e) ||
           dynamic_cast<const DropboxSyncException*>(&e) || dynamic_cast<const GDriveSyncException*>(&e) ||
           dynamic_cast<const OneDriveSyncException*>(&e);
}

}  // namespace

// Timeouts and certificate failures are matched ahead of the general transport clause, so each
// keeps its own advice instead of the text about a missing connection.
QString syncFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RequestTimeoutException&) {
        return QStringLiteral("Verbindung zum Sync-Anbieter hat zu lange gedauert. Bitte Internetverbindung prüfen.");
    } catch (const nlohmann::json::parse_error&) {
        return QStringLiteral("Ungültige Antwort vom Server.");
    } catch (const FormatException&) {
        return QStringLiteral("Ungültige Antwort vom Server.");
    } catch (const InvalidReplyException&) {
        return QStringLiteral("Ungültige Antwort vom Server.");
    } catch (const JsonSyntaxError&) {
        return QStringLiteral("Ungültige Antwort vom Server.");
    } catch (const JsonShapeError&) {
        return QStringLiteral("Ungültige Antwort vom Server.");
    } catch (const TlsException&) {
        return syncCertificateText();
    } catch (const TransportException&) {
        return QStringLiteral("Keine Internetverbindung oder Server nicht erreichbar. Bitte später erneut versuchen.");
    } catch (...) {
        // Still inside the handler, so current_exception is the failure being sorted, and
        // syncCauseText can rethrow it.
        return syncCauseText(std::current_exception())
            .value_or(QStringLiteral("Sync fehlgeschlagen. Bitte später erneut versuchen."));
    }
}

// Returns nothing when no specific cause is known, which lets the caller choose its own fallback.
// Revoked access comes before the general clause, so it keeps its own text.
std::optional<QString> syncCauseText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TlsException&) {
        return syncCertificateText();
    } catch (const TandrelCloudAccessRevokedException&) {
        return QStringLiteral("Zugriff auf den geteilten Tresor wurde entzogen.");
    } catch (const LockmereException& e) {
        // A SyncApiException of kind denied gives the sign-in text; the same type with another
        // kind passes on its own message.
        if (isSessionFailure(e))
            return syncSignInAgainText();
        if (isServerRefusal(e))
            return e.message();  // the service's own German text of the refusal
    } catch (...) {
    }
    return std::nullopt;
}

QString syncCertificateText() {
    return QStringLiteral(
        "Sichere Verbindung abgelehnt: Das Zertifikat des Servers passt nicht. Bitte später "
        "erneut versuchen oder die Netzwerk-Umgebung prüfen.");
}

QString syncSignInAgainText() {
    return QStringLiteral("Anmeldung abgelaufen. Bitte in den Sync-Einstellungen erneut anmelden.");
}

// Names only causes the user can act on, the certificate and the expired session. Other failures,
// a server's refusal included, end in the offline text.
QString syncConnectFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TlsException&) {
        return syncCertificateText();
    } catch (const LockmereException& e) {
        if (isSessionFailure(e))
            return syncSignInAgainText();
    } catch (...) {
    }
    return QStringLiteral("Cloud nicht erreichbar. Offline-Modus aktiv.");
}

// Exceptions that match none of the named types, even ones not derived from std::exception, count
// as other.
SyncFailureKind syncFailureKind(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RequestTimeoutException&) {
        return SyncFailureKind::timeout;
    } catch (const SocketException&) {
        return SyncFailureKind::network;
    } catch (const HttpClientException&) {
        return SyncFailureKind::network;
    } catch (...) {
        return SyncFailureKind::other;
    }
}

// Meant for the log: it keeps the exception's own text, which the user texts above mostly replace.
QString failureLogText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return lockmere::errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace lockmere

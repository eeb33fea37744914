#include "app/sync/SyncFailureText.h"

#include "app/core/errors/FormatException.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"

#include <nlohmann/json.hpp>

namespace lockmere {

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

    } catch (const TransportException&) {
        return QStringLiteral("Keine Internetverbindung oder Server nicht erreichbar. Bitte später erneut versuchen.");
    } catch (...) {
        return QStringLiteral("Sync fehlgeschlagen. Bitte später erneut versuchen.");
    }
}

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

}  // namespace lockmere

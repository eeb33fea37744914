// The own cloud as sync backend: vault files, the registry and the list of stored vaults.

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FormatException.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/TandrelCloudClient.h"

#include <QUrl>

namespace lockmere {

namespace {

// The unnamed namespace keeps this helper local, so it does not clash with the one of the same
// name in TandrelCloudEndpoints.cpp.
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

QString TandrelCloudClient::segment(const QString& value) {
    // The encoded form is pure ASCII, so fromLatin1() loses nothing: "a/b ä" becomes
    // "a%2Fb%20%C3%A4". A percent sign is encoded too, so a value must pass through here once; a
    // second pass would turn "%20" into "%2520".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString TandrelCloudClient::vaultPath(const QString& vaultId) {
    // The comparison is case-sensitive, so "Default" is treated as an ordinary id and gives
    // "/vaults/Default".
    if (vaultId == QLatin1String("default"))
        return QStringLiteral("/vault");
    return QStringLiteral("/vaults/") + segment(vaultId);
}

TandrelCloudClient::Body TandrelCloudClient::expectObject(const HttpReply& reply, int status) {
    // Checked before parsing, so an error reply is reported with its status and text and not as a
    // malformed object.
    expectStatus(reply, status);
    Body data = reply.json();
    // Valid JSON may also be an array, a number or null. Callers look up keys in the result and
    // rely on an object.
    if (!data.is_object())
        throw FormatException(QStringLiteral("reply is not a JSON object"));
    return data;
}

// Accepts exactly one status. Methods with several good statuses, or with a meaning for 404, test
// those themselves before they throw.
void TandrelCloudClient::expectStatus(const HttpReply& reply, int status) {
    if (reply.status != status)
        throw refusal(QString(), reply);
}

QCoro::Task<std::optional<RemoteSyncMeta>> TandrelCloudClient::fetchRemoteMeta(SyncTarget target) {
    requireSession();
    const QString path = vaultPath(target.vaultId) + QStringLiteral("/meta");
    const HttpReply reply = co_await apiGet(path);
    // No stored copy is a normal answer, for example before a vault's first upload, and is kept
    // apart from failures so that the caller can tell the two cases.
    if (reply.status == 404)
        co_return std::nullopt;
    if (reply.status != 200)
        throw refusal(QStringLiteral("Metadaten konnten nicht abgerufen werden: "), reply);
    co_return RemoteSyncMeta::fromReply(reply.json());
}

QCoro::Task<std::optional<QString>> TandrelCloudClient::downloadVault(SyncTarget target) {
    requireSession();
    const QString path = vaultPath(target.vaultId);
    const HttpReply reply = co_await apiGet(path);
    if (reply.status == 404)
        co_return std::nullopt;
    if (reply.status != 200)
        throw refusal(QStringLiteral("Tresor konnte nicht heruntergeladen werden: "), reply);
    // The body is the vault file itself and is handed on unparsed, although uploadVault() sends it
    // wrapped in "data".
    co_return reply.text();
}

QCoro::Task<void> TandrelCloudClient::uploadVault(SyncTarget target, QString fileText) {
    requireSession();
    Body body = Body::object();
    body["data"] = utf8(fileText);
    // The name "Standard" is left out of the request, so the server is sent a name just for vaults
    // called something else.
    if (target.vaultName != QLatin1String("Standard"))
        body["vaultName"] = utf8(target.vaultName);
    const QString path = vaultPath(target.vaultId);
    const HttpReply reply = co_await apiPut(path, std::move(body));
    if (reply.status == 200 || reply.status == 201)
        co_return;
    // The server's copy stands against this upload. It gets its own exception type, with the
    // server's time of change where the reply gives one, so that callers can tell it from a
    // refusal.
    if (reply.status == 409) {
        std::optional<qint64> serverLastModified;
        // With exceptions switched off, unreadable text gives a discarded value that is not an
        // object. The conflict is then still reported, without a time, and not replaced by a parse
        // error.
        const Body data = Body::parse(reply.body.toStdString(), nullptr, false);
        if (data.is_object()) {
            const auto it = data.find("serverLastModified");
            // A fraction such as 1.5 or a quoted number is not an integer here and leaves the time
            // unset.
            if (it != data.end() && it->is_number_integer())
                serverLastModified = it->get<qint64>();
        }
        throw TandrelCloudConflictException(errorMessageFor(reply), serverLastModified);
    }
    throw refusal(QStringLiteral("Tresor konnte nicht hochgeladen werden: "), reply);
}

QCoro::Task<bool> TandrelCloudClient::deleteVault(SyncTarget target) {
    requireSession();
    const QString path = vaultPath(target.vaultId);
    const HttpReply reply = co_await apiDelete(path);
    // Makes a repeated delete harmless: if an earlier attempt removed the vault but its reply was
    // lost, the retry may find nothing and ends with false, not with an exception.
    if (reply.status == 404)
        co_return false;
    if (reply.status != 200 && reply.status != 204)
        throw refusal(QStringLiteral("Tresor konnte nicht gelöscht werden: "), reply);
    co_return true;
}

QCoro::Task<void> TandrelCloudClient::uploadRegistry(QString registryJson) {
    requireSession();
    Body body = Body::object();
    body["data"] = utf8(registryJson);
    // Declared outside the try block because the status is checked after it.
    HttpReply reply;
    try {
        const QString path = QStringLiteral("/registry");
        reply = co_await apiPut(path, std::move(body));
    } catch (const HttpClientException& e) {
        log(QStringLiteral("Registry-Upload fehlgeschlagen: %1").arg(e.message()));
        // Rethrows the same exception object, so the caller still sees its actual type. The catch
        // adds just the log line; other exception types pass through without one.
        throw;
    }
    // A refused upload is a failure: the registry on the server is still the old one.
    if (reply.status != 200 && reply.status != 201 && reply.status != 204) {
        log(QStringLiteral("Registry-Upload fehlgeschlagen: Status %1").arg(reply.status));
        throw refusal(QStringLiteral("Registry-Upload fehlgeschlagen: "), reply);
    }
}

QCoro::Task<std::optional<QString>> TandrelCloudClient::downloadRegistry() {
    requireSession();
    const QString path = QStringLiteral("/registry");
    const HttpReply reply = co_await apiGet(path);
    if (reply.status == 404)
        co_return std::nullopt;
    // Thrown with the status as a number in a SyncApiException, unlike the vault methods, which
    // build a refusal from the reply.
    if (reply.status != 200)
        throw SyncApiException(QStringLiteral("Registry-Download fehlgeschlagen (HTTP %1)").arg(reply.status),
                               reply.status);
    // Begins after the status checks, so the log line about invalid JSON is written for a bad
    // reply body and not for a failed request.
    try {
        const Body data = reply.json();
        if (!data.is_object())
            throw FormatException(QStringLiteral("registry reply is not a JSON object"));
        const auto it = data.find("data");
        // {} and {"data": null} count as no stored registry, like a 404, while {"data": 5} is a
        // format error.
        if (it == data.end() || it->is_null())
            co_return std::nullopt;
        if (!it->is_string())
            throw FormatException(QStringLiteral("registry data is not a text"));
        co_return QString::fromStdString(it->get<std::string>());
    } catch (const std::exception& e) {
        log(QStringLiteral("Registry-JSON ungueltig: %1").arg(QString::fromUtf8(e.what())));
        // The error is passed on after logging; returning none instead would make a damaged
        // registry look like one that was never stored.
        throw;
    }
}

QCoro::Task<QStringList> TandrelCloudClient::listVaults() {
    requireSession();
    const QString path = QStringLiteral("/vaults");
    const HttpReply reply = co_await apiGet(path);
    // A 404 and a reply without "vaults" both mean that nothing is stored and give an empty list.
    if (reply.status == 404)
        co_return QStringList();
    if (reply.status != 200)
        throw SyncApiException(QStringLiteral("Vault-Liste konnte nicht geladen werden (HTTP %1)").arg(reply.status),
                               reply.status);
    const Body data = reply.json();
    if (!data.is_object())
        throw FormatException(QStringLiteral("vault list reply is not a JSON object"));
    QStringList ids;
    const auto vaults = data.find("vaults");
    if (vaults == data.end() || vaults->is_null())
        co_return ids;
    if (!vaults->is_array())
        throw FormatException(QStringLiteral("vaults is not a list"));
    // An element without a text id fails the whole call, so the caller does not mistake a
    // shortened list for the complete one.
    for (const Body& element : *vaults) {
        // A value that is not an object has no keys, so its end() stands in. The next line tests
        // is_object() and end() before it reads through `id`; that order must stay.
        const auto id = element.is_object() ? element.find("id") : element.end();
        if (!element.is_object() || id == element.end() || !id->is_string())
            throw FormatException(QStringLiteral("vault list element without id"));
        ids.append(QString::fromStdString(id->get<std::string>()));
    }
    co_return ids;
}

}  // namespace lockmere

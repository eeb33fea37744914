/*
 * Keeps the registry and the vault files below the app's own OneDrive folder through Microsoft
 * Graph, addressed by path, so no ids are remembered. The transfers check the connection and then
 * use get or put, which pass a request builder to authorized of the base class; the suffix on the
 * item path decides whether metadata or content is meant. The caller of get or put judges the
 * status. A connection counts as made after the server check or a token refresh has succeeded, and
 * disconnecting just forgets the tokens.
 */
#include "app/sync/drives/OneDriveSyncClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/drives/DriveFiles.h"
#include "app/sync/oauth/Pkce.h"

namespace lockmere {

namespace {

// In Graph a colon after a folder starts a path relative to it, and a second colon ends that path.
// The registry's content is thus at
// "/me/drive/special/approot:/Apps/Lockmere/vaults.json:/content".
const QString approot = QStringLiteral("/me/drive/special/approot:");
const QString content = QStringLiteral(":/content");

}  // namespace

// The redirect address is supplied by the creator of the client and kept, since authorizeUrl and
// exchangeForm must send the same one.
OneDriveSyncClient::OneDriveSyncClient(QString clientId, QString redirectUri, ProtectedStore* storage,
                                       std::unique_ptr<PinnedHttpClient> http)
    : DriveClient(std::move(clientId), storage, std::move(http)), redirectUri_(std::move(redirectUri)) {}

QString OneDriveSyncClient::registryItemPath() { return approot + QStringLiteral("/Apps/Lockmere/vaults.json"); }

// Encodes the file name alone, because the slashes of the folder path have to remain separators.
// The result has no closing colon, so it addresses the metadata as it stands and the content once
// the suffix is added.
QString OneDriveSyncClient::vaultItemPath(const QString& vaultId) {
    return approot + QStringLiteral("/Apps/Lockmere/") + encodeComponent(driveVaultFileName(vaultId));
}

void OneDriveSyncClient::fail(const QString& message) const { throw OneDriveSyncException(message); }

QUrl OneDriveSyncClient::tokenUrl() const {
    return DriveConfig::current().microsoftLogin.url(QStringLiteral("/common/oauth2/v2.0/token"));
}

// Sends the S256 challenge and keeps the verifier out of the address; the caller needs that
// verifier again for exchangeForm. The same scope() is repeated in the refresh and exchange forms.
QUrl OneDriveSyncClient::authorizeUrl(const QString& verifier, const QString& state) const {
    return DriveConfig::current().microsoftLogin.url(
        QStringLiteral("/common/oauth2/v2.0/authorize?") +
        QString::fromLatin1(formBody({
            {QStringLiteral("client_id"), clientId()},
            {QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("redirect_uri"), redirectUri_},
            {QStringLiteral("scope"), scope()},
            {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
            {QStringLiteral("state"), state},
        })));
}

DriveClient::Form OneDriveSyncClient::refreshForm(const QString& refreshToken) const {
    return {{QStringLiteral("client_id"), clientId()},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("scope"), scope()}};
}

// The token endpoint compares the verifier with the earlier challenge and redirect_uri with the
// earlier address; a difference in either makes it refuse the code.
DriveClient::Form OneDriveSyncClient::exchangeForm(const QString& code, const QString& verifier) const {
    return {{QStringLiteral("client_id"), clientId()},
            {QStringLiteral("code"), code},
            {QStringLiteral("redirect_uri"), redirectUri_},
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("code_verifier"), verifier},
            {QStringLiteral("scope"), scope()}};
}

// The path follows "/v1.0" and may end in a query, as the one in listVaults does.
QCoro::Task<HttpReply> OneDriveSyncClient::get(QString path, bool strict) {
    const QUrl url = DriveConfig::current().graphApi.url(QStringLiteral("/v1.0") + path);
    RequestBuilder build = [url] { return request(QByteArrayLiteral("GET"), url); };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), strict);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

// A PUT to a content path creates the file or replaces it, so uploads need no search beforehand.
QCoro::Task<HttpReply> OneDriveSyncClient::put(QString path, QString text) {
    const QUrl url = DriveConfig::current().graphApi.url(QStringLiteral("/v1.0") + path);
    const QByteArray body = text.toUtf8();
    // URL and body are captured by value, so the builder does not depend on this coroutine's
    // variables.
    RequestBuilder build = [url, body] {
        return request(QByteArrayLiteral("PUT"), url, {{QByteArray("Content-Type"), QByteArray("application/json")}},
                       body);
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), true);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

QCoro::Task<void> OneDriveSyncClient::connect() {
    co_await loadStoredTokens();
    try {
        const HttpReply reply = co_await get(QStringLiteral("/me/drive"), false);
        // With 200 the check is passed. A 401 with a refresh token leads to a refresh, whose
        // success is enough without asking again. Any other status, or a 401 without a refresh
        // token, fails with the status in the message.
        if (reply.status != 200) {
            if (reply.status == 401 && refreshToken())
                co_await refresh();
            else
                fail(QStringLiteral("OneDrive-Verbindung fehlgeschlagen (Status: %1).").arg(reply.status));
        }
    } catch (const OneDriveSyncException&) {
        // The call of fail above throws inside this try block. Without this handler its message
        // with the status would be replaced by the one about an unreachable server.
        throw;
    } catch (const ClientClosedException&) {
        // Lets the closing of the client through unchanged, so that it is not reported as a lost
        // network.
        throw;
    } catch (const std::exception&) {
        fail(QStringLiteral("Microsoft-Server nicht erreichbar. Bitte Internetverbindung prüfen."));
    }
    // Placed after the try block, so that every failure above leaves the method before the
    // connection is marked as made.
    setConnected(true);
}

// Purely local: no request to revoke the tokens is sent.
QCoro::Task<void> OneDriveSyncClient::disconnect() { co_await forgetTokens(); }

QCoro::Task<std::optional<RemoteSyncMeta>> OneDriveSyncClient::fetchRemoteMeta(SyncTarget target) {
    requireConnection();
    // Asks for the metadata first, which settles a missing file without a download and holds the
    // modification time used below.
    const HttpReply item = co_await get(vaultItemPath(target.vaultId), true);
    if (item.status == 404)
        co_return std::nullopt;
    if (item.status != 200)
        fail(QStringLiteral("Metadaten konnten nicht abgerufen werden (Status: %1).").arg(item.status));
    const std::optional<QString> text = co_await downloadVault(target);
    // The file may have been deleted after the metadata was read, which counts as absent too.
    if (!text)
        co_return std::nullopt;
    // A missing or unreadable time, or metadata that is not a JSON object, leaves 0 and does not
    // fail the call.
    qint64 modified = 0;
    try {
        const Json meta = json::parseObject(item.text());
        if (const std::optional<QString> when = json::optString(meta, "lastModifiedDateTime"))
            modified = json::parseIsoDateTimeMs(*when).value_or(0);
    } catch (const std::exception&) {
        // Only needed when the file is no vault file; then 0 is as good.
    }
    co_return remoteMetaOf(*text, modified);
}

QCoro::Task<void> OneDriveSyncClient::uploadVault(SyncTarget target, QString fileText) {
    requireConnection();
    const HttpReply reply = co_await put(vaultItemPath(target.vaultId) + content, std::move(fileText));
    // Graph answers 201 for a new file and 200 for a replaced one; both mean that the upload
    // worked.
    if (reply.status != 200 && reply.status != 201)
        fail(QStringLiteral("Upload fehlgeschlagen (Status: %1).").arg(reply.status));
}

QCoro::Task<std::optional<QString>> OneDriveSyncClient::downloadVault(SyncTarget target) {
    requireConnection();
    const HttpReply reply = co_await get(vaultItemPath(target.vaultId) + content, true);
    // Absence is an ordinary result here, so that a vault never uploaded does not raise an error;
    // other statuses do.
    if (reply.status == 404)
        co_return std::nullopt;
    if (reply.status != 200)
        fail(QStringLiteral("Download fehlgeschlagen (Status: %1).").arg(reply.status));
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<void> OneDriveSyncClient::uploadRegistry(QString registryJson) {
    requireConnection();
    // Every reply counts as done.
    co_await put(registryItemPath() + content, std::move(registryJson));
}

QCoro::Task<std::optional<QString>> OneDriveSyncClient::downloadRegistry() {
    requireConnection();
    // Read with strict off, and any status but 200 becomes nullopt, so a missing registry and a
    // refused read look alike to the caller.
    const HttpReply reply = co_await get(registryItemPath() + content, false);
    if (reply.status != 200)
        co_return std::nullopt;
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<QStringList> OneDriveSyncClient::listVaults() {
    requireConnection();
    // The server filters by the file ending, so the registry "vaults.json" in the same folder does
    // not appear among the names.
    const HttpReply reply =
        co_await get(approot + QStringLiteral("/Apps/Lockmere:/children?$filter=endswith(name,'.lockmere')"), false);
    // Also reached when the folder does not exist yet, so a first run sees an empty list rather
    // than an error.
    if (reply.status != 200)
        co_return QStringList();
    const Json data = json::parseObject(reply.text());
    QStringList names;
    if (const Json* values = json::optArray(data, "value")) {
        for (const Json& item : *values) {
            // Unusable entries are skipped one by one, and the names already collected are kept.
            if (!item.is_object())
                continue;
            const Json* name = json::find(item, "name");
            if (name && name->is_string())
                names.append(json::toQString(name->get<std::string>()));
        }
    }
    co_return vaultIdsOf(names);
}

}  // namespace lockmere

/*
 * Keeps the registry and the vault files in one Dropbox folder, addressed by path, so no file id
 * has to be looked up or remembered. The public transfers check the connection, then use rpc for
 * JSON calls or uploadFile and downloadFile for contents; these three wrap the request in a
 * builder and pass it to authorized of the base class. The reply comes back unjudged, and the
 * calling method decides which status means success, absence or an error. Tokens and the connected
 * flag live in the base class: connect loads them before the other calls can work, and disconnect
 * forgets them.
 */
#include "app/sync/drives/DropboxSyncClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/core/model/VaultFile.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/drives/DriveFiles.h"
#include "app/sync/oauth/Pkce.h"

#include <QUrlQuery>

namespace lockmere {

namespace {

const QByteArray jsonType = QByteArrayLiteral("application/json");

// Compact JSON of the keys in their order.
QByteArray argument(const Json& value) { return QByteArray::fromStdString(json::dump(value)); }

// Starts an argument object with the key "path", to which most callers add their endpoint's own
// keys. For the registry it gives {"path":"/Apps/Lockmere/vaults.json"}, which downloadFile sends
// as it is.
Json pathArgument(const QString& path) {
    Json value = Json::object();
    value["path"] = json::toStd(path);
    return value;
}

}  // namespace

DropboxSyncClient::DropboxSyncClient(QString appKey, ProtectedStore* storage, std::unique_ptr<PinnedHttpClient> http)
    : DriveClient(std::move(appKey), storage, std::move(http)) {}

// Must stay inside folderPath(), because listVaults looks for the files that uploadVault wrote in
// that folder alone.
QString DropboxSyncClient::vaultPath(const QString& vaultId) {
    return folderPath() + u'/' + driveVaultFileName(vaultId);
}

// Throws and so never returns. The status checks below rely on this: after a call of fail there is
// no return of their own.
void DropboxSyncClient::fail(const QString& message) const { throw DropboxSyncException(message); }

QUrl DropboxSyncClient::tokenUrl() const {
    return DriveConfig::current().dropboxApi.url(QStringLiteral("/oauth2/token"));
}

QString DropboxSyncClient::redirectUri() const { return backendPageUrl(QStringLiteral("/oauth/dropbox")); }

// Builds the login page address of the PKCE flow. The verifier itself is not sent, just its S256
// challenge, so the caller has to keep the verifier for exchangeForm. The token_access_type
// "offline" makes Dropbox issue a refresh token beside the short-lived access token; without it
// refresh would have nothing to work with.
QUrl DropboxSyncClient::authorizeUrl(const QString& verifier, const QString& state) const {
    return DriveConfig::current().dropboxAuthorize.url(
        QStringLiteral("/oauth2/authorize?") + QString::fromLatin1(formBody({
                                                   {QStringLiteral("client_id"), clientId()},
                                                   {QStringLiteral("response_type"), QStringLiteral("code")},
                                                   {QStringLiteral("redirect_uri"), redirectUri()},
                                                   {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
                                                   {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                                   {QStringLiteral("token_access_type"), QStringLiteral("offline")},
                                                   {QStringLiteral("state"), state},
                                               })));
}

// Carries no client secret: an app that logs in with PKCE identifies itself by its client id
// alone.
DriveClient::Form DropboxSyncClient::refreshForm(const QString& refreshToken) const {
    return {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("client_id"), clientId()}};
}

// The verifier must be the one whose challenge went into authorizeUrl, and redirect_uri must be
// the same text as there, or the token endpoint refuses the code.
DriveClient::Form DropboxSyncClient::exchangeForm(const QString& code, const QString& verifier) const {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("client_id"), clientId()},
            {QStringLiteral("code_verifier"), verifier},
            {QStringLiteral("redirect_uri"), redirectUri()}};
}

QCoro::Task<HttpReply> DropboxSyncClient::rpc(QString path, std::optional<QByteArray> arg, bool strict) {
    const QUrl url = DriveConfig::current().dropboxApi.url(QStringLiteral("/2") + path);
    // With no argument the body is an empty array, not a null one, so the POST still has a body.
    const QByteArray body = arg.value_or(QByteArray(""));
    // The builder captures copies of the URL and the body and nothing of this object, so it can be
    // called later, and more than once, with the same result.
    RequestBuilder build = [url, body] {
        return request(QByteArrayLiteral("POST"), url, {{QByteArray("Content-Type"), jsonType}}, body);
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), strict);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

// The body carries the raw bytes of the file, so the JSON argument travels in the Dropbox-API-Arg
// header instead, and the request goes to the content host.
QCoro::Task<HttpReply> DropboxSyncClient::uploadFile(QString path, QString text) {
    Json arg = pathArgument(path);
    // "overwrite" replaces an existing file without comparing revisions: the last upload wins.
    // Detecting conflicts is therefore up to the code that calls fetchRemoteMeta first.
    arg["mode"] = "overwrite";
    // Without renaming, the file stays at the path that downloads ask for, instead of turning into
    // a numbered copy beside it.
    arg["autorename"] = false;
    // Keeps the user's Dropbox programs from showing a notice for this change.
    arg["mute"] = true;
    const QUrl url = DriveConfig::current().dropboxContent.url(QStringLiteral("/2/files/upload"));
    const QByteArray header = argument(arg);
    const QByteArray body = text.toUtf8();
    RequestBuilder build = [url, header, body] {
        return request(QByteArrayLiteral("POST"), url,
                       {{QByteArray("Content-Type"), QByteArray("application/octet-stream")},
                        {QByteArray("Dropbox-API-Arg"), header}},
                       body);
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), true);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

// Returns the reply unjudged, because its callers read a status differently: for a vault a 409
// means absent and other failures throw, while for the registry anything but 200 means none.
QCoro::Task<HttpReply> DropboxSyncClient::downloadFile(QString path) {
    const QUrl url = DriveConfig::current().dropboxContent.url(QStringLiteral("/2/files/download"));
    const QByteArray header = argument(pathArgument(path));
    RequestBuilder build = [url, header] {
        // An empty body, not none: the download is a POST.
        return request(QByteArrayLiteral("POST"), url, {{QByteArray("Dropbox-API-Arg"), header}}, QByteArray(""));
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), true);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

QCoro::Task<void> DropboxSyncClient::connect() {
    // Has to come first: both the refresh token test and the check request depend on the loaded
    // tokens.
    co_await loadStoredTokens();
    // Set before the check, so that its outcome cannot take the connection back.
    setConnected(true);
    // Without a refresh token a 401 could not be repaired, so the check would change nothing.
    if (!refreshToken())
        co_return;
    // A check that also fetches an access token when only the refresh token was stored;
    // offline (or refused) the connection stands all the same.
    try {
        // Sent with strict off, so that a 401 arrives here as a reply and can lead to the refresh
        // below.
        HttpReply reply = co_await rpc(QStringLiteral("/users/get_current_account"), std::nullopt, false);
        if (reply.status == 401)
            co_await refresh();
    } catch (const ClientClosedException&) {
        // Caught ahead of std::exception, which would otherwise swallow the closing of the client
        // as if it were a network failure.
        throw;
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> DropboxSyncClient::disconnect() {
    // Revoking needs the access token, so it happens before forgetTokens. A failed revocation is
    // ignored, and the local tokens are then forgotten all the same.
    if (accessToken()) {
        try {
            co_await rpc(QStringLiteral("/auth/token/revoke"), std::nullopt, false);
        } catch (const ClientClosedException&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    co_await forgetTokens();
}

// Takes two requests: the metadata tells whether the file exists and when the server last changed
// it, and the download supplies the text from which remoteMetaOf works.
QCoro::Task<std::optional<RemoteSyncMeta>> DropboxSyncClient::fetchRemoteMeta(SyncTarget target) {
    requireConnection();
    Json arg = pathArgument(vaultPath(target.vaultId));
    arg["include_media_info"] = false;
    HttpReply reply = co_await rpc(QStringLiteral("/files/get_metadata"), argument(arg), false);
    // Dropbox uses 409 for the errors specific to an endpoint, so the status alone does not prove
    // absence. A summary such as "path/not_found/" gives nullopt, while "path/malformed_path/"
    // throws.
    if (reply.status == 409) {
        const QString summary = errorSummary(reply);
        if (summary.contains(QLatin1String("not_found")))
            co_return std::nullopt;
        fail(QStringLiteral("Dropbox-Fehler: ") + summary);
    }
    if (reply.status != 200)
        fail(QStringLiteral("Metadaten konnten nicht abgerufen werden (Status: %1).").arg(reply.status));
    const Json meta = json::parseObject(reply.text());
    // A reply without server_modified leaves 0, but one whose text cannot be parsed throws, so a
    // changed format is not mistaken for a missing time.
    qint64 serverModified = 0;
    if (const std::optional<QString> text = json::optString(meta, "server_modified")) {
        const std::optional<qint64> ms = json::parseIsoDateTimeMs(*text);
        if (!ms)
            throw JsonShapeError("server_modified is not a date-time");
        serverModified = *ms;
    }
    const std::optional<QString> text = co_await downloadVault(target);
    // The file can disappear between the two requests; that too counts as absent.
    if (!text)
        co_return std::nullopt;
    co_return remoteMetaOf(*text, serverModified);
}

QCoro::Task<void> DropboxSyncClient::uploadVault(SyncTarget target, QString fileText) {
    requireConnection();
    const HttpReply reply = co_await uploadFile(vaultPath(target.vaultId), std::move(fileText));
    if (reply.status != 200)
        fail(QStringLiteral("Upload fehlgeschlagen (Status: %1).").arg(reply.status));
}

QCoro::Task<std::optional<QString>> DropboxSyncClient::downloadVault(SyncTarget target) {
    requireConnection();
    const HttpReply reply = co_await downloadFile(vaultPath(target.vaultId));
    // A 409 is taken for absence without reading the error summary; fetchRemoteMeta has looked at
    // the summary before it calls this.
    if (reply.status == 409)
        co_return std::nullopt;
    if (reply.status != 200)
        fail(QStringLiteral("Download fehlgeschlagen (Status: %1).").arg(reply.status));
    // An existing but empty file gives an empty string, which callers can tell apart from the
    // nullopt of an absent one.
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<void> DropboxSyncClient::uploadRegistry(QString registryJson) {
    requireConnection();
    // Every status but the 401 rule's counts as done.
    co_await uploadFile(registryPath(), std::move(registryJson));
}

QCoro::Task<std::optional<QString>> DropboxSyncClient::downloadRegistry() {
    requireConnection();
    const HttpReply reply = co_await downloadFile(registryPath());
    // A missing registry and a refused or failed read give the same nullopt, so the caller cannot
    // tell them apart.
    if (reply.status != 200)
        co_return std::nullopt;
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<QStringList> DropboxSyncClient::listVaults() {
    requireConnection();
    Json arg = pathArgument(folderPath());
    // Lists just the direct children of the folder, where vaultPath puts the files.
    arg["recursive"] = false;
    const HttpReply reply = co_await rpc(QStringLiteral("/files/list_folder"), argument(arg), false);
    // A refused listing looks like an empty folder, so an empty result does not prove that there
    // are no vaults.
    if (reply.status != 200)
        co_return QStringList();
    const Json data = json::parseObject(reply.text());
    QStringList names;
    if (const Json* entries = json::optArray(data, "entries")) {
        for (const Json& entry : *entries) {
            // A malformed entry is passed over, so that it does not cost the rest of the listing.
            if (!entry.is_object())
                continue;
            const Json* name = json::find(entry, "name");
            if (name && name->is_string())
                names.append(json::toQString(name->get<std::string>()));
        }
    }
    // The names still include whatever else lies in the folder, such as vaults.json; turning names
    // into vault ids is left to vaultIdsOf.
    co_return vaultIdsOf(names);
}

}  // namespace lockmere

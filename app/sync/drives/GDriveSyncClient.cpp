/*
 * Keeps the registry and the vault files in Google Drive's application data folder, where contents
 * are reached by file id and a name need not be unique. An access therefore starts from a
 * remembered id or from a search by name. The vault methods share fileIdCache_ and
 * searchedAbsent_: vaultFileId fills them, uploadVault uses them to choose between updateContent
 * and createFile, and downloadVault corrects them when a file is gone. The registry has its own
 * remembered id in registryFileId_. Requests with a bearer token go through authorized of the base
 * class, and disconnect drops the remembered ids together with the tokens.
 */
#include "app/sync/drives/GDriveSyncClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/drives/DriveFiles.h"
#include "app/sync/oauth/Pkce.h"

#include <QDateTime>

namespace lockmere {

namespace {

const QByteArray jsonType = QByteArrayLiteral("application/json");

// A text between single quotes of a Drive search.
QString quoted(QString text) {
    // Backslashes have to be doubled before the quotes are escaped, or the backslash added for a
    // quote would be doubled as well. In this order a'b becomes 'a\'b'; the other way round it
    // would become 'a\\'b', and the text would end after the a.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Appended to a name condition, hence the leading "and". Files in the trash are still found by
// name, so without the last condition a deleted file could be taken for the current one.
const QString inAppData = QStringLiteral(" and 'appDataFolder' in parents and trashed = false");

// Encoding keeps the id a single path segment. The result fits behind both the "/drive/v3" and the
// "/upload/drive/v3" prefix.
QString filePath(const QString& fileId) { return QStringLiteral("/files/") + DriveClient::encodeComponent(fileId); }

}  // namespace

GDriveSyncClient::GDriveSyncClient(QString clientId, ProtectedStore* storage, std::unique_ptr<PinnedHttpClient> http)
    : DriveClient(std::move(clientId), storage, std::move(http)) {}

QString GDriveSyncClient::registrySearch() { return QStringLiteral("name = 'vaults.json'") + inAppData; }

QString GDriveSyncClient::vaultSearch(const QString& vaultId) {
    return QStringLiteral("name = ") + quoted(driveVaultFileName(vaultId)) + inAppData;
}

QString GDriveSyncClient::listingSearch() { return QStringLiteral("name contains '.lockmere'") + inAppData; }

// Encoding the search keeps its "=" and spaces from breaking up the query. Without
// spaces=appDataFolder Drive would search the user's ordinary files, and "fields" limits the reply
// to the id and name that the callers read.
QString GDriveSyncClient::searchPath(const QString& search) {
    return QStringLiteral("/files?spaces=appDataFolder&q=") + encodeComponent(search) +
           QStringLiteral("&fields=files(id,name)");
}

void GDriveSyncClient::fail(const QString& message) const { throw GDriveSyncException(message); }

QUrl GDriveSyncClient::tokenUrl() const { return DriveConfig::current().googleToken.url(QStringLiteral("/token")); }

QString GDriveSyncClient::redirectUri() const { return backendPageUrl(QStringLiteral("/oauth/gdrive")); }

// Builds the login page address of the PKCE flow, with the challenge in place of the verifier. The
// access_type "offline" asks for a refresh token, and the prompt "consent" shows the consent page
// again, because Google may leave the refresh token out for a user who has already agreed.
QUrl GDriveSyncClient::authorizeUrl(const QString& verifier, const QString& state) const {
    return DriveConfig::current().googleAuthorize.url(
        QStringLiteral("/o/oauth2/v2/auth?") + QString::fromLatin1(formBody({
                                                   {QStringLiteral("client_id"), clientId()},
                                                   {QStringLiteral("response_type"), QStringLiteral("code")},
                                                   {QStringLiteral("redirect_uri"), redirectUri()},
                                                   {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
                                                   {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                                   {QStringLiteral("scope"), appDataScope()},
                                                   {QStringLiteral("access_type"), QStringLiteral("offline")},
                                                   {QStringLiteral("prompt"), QStringLiteral("consent")},
                                                   {QStringLiteral("state"), state},
                                               })));
}

DriveClient::Form GDriveSyncClient::refreshForm(const QString& refreshToken) const {
    return {{QStringLiteral("client_id"), clientId()},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}};
}

// The verifier has to match the challenge sent by authorizeUrl, and redirect_uri has to repeat the
// one given there.
DriveClient::Form GDriveSyncClient::exchangeForm(const QString& code, const QString& verifier) const {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("client_id"), clientId()},
            {QStringLiteral("code_verifier"), verifier},
            {QStringLiteral("redirect_uri"), redirectUri()},
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}};
}

// Makes no request. An empty result means just that no id is remembered, not that the file is
// missing in Drive; searchedAbsent_ holds that answer.
std::optional<QString> GDriveSyncClient::cachedFileId(const QString& vaultId) const {
    const auto it = fileIdCache_.constFind(vaultId);
    if (it == fileIdCache_.constEnd())
        return std::nullopt;
    return *it;
}

// The path follows "/drive/v3" and may bring its own query, as in "/about?fields=user". The
// callers here pass strict for file contents and leave it off for searches and the connection
// check.
QCoro::Task<HttpReply> GDriveSyncClient::get(QString path, bool strict) {
    const QUrl url = DriveConfig::current().gdriveApi.url(QStringLiteral("/drive/v3") + path);
    RequestBuilder build = [url] { return request(QByteArrayLiteral("GET"), url); };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), strict);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

QCoro::Task<std::optional<QString>> GDriveSyncClient::searchFileId(QString search) {
    const HttpReply reply = co_await get(searchPath(search), false);
    if (reply.status != 200)
        fail(QStringLiteral("Suche fehlgeschlagen (Status: %1).").arg(reply.status));
    const Json data = json::parseObject(reply.text());
    const Json* files = json::optArray(data, "files");
    // A reply without "files" is treated like an empty list: the search worked and found nothing.
    if (!files || files->empty())
        co_return std::nullopt;
    // Names are not unique in Drive, so several files can match; the first one in Drive's order is
    // taken.
    const Json& first = json::asObject(files->front(), "files[0]");
    const QString id = json::requireString(first, "id");
    // An empty id would turn filePath into "/files/", which names no file, so it must not reach
    // the cache.
    if (id.isEmpty())
        throw JsonShapeError("files[0].id is empty");
    co_return id;
}

// A found id is remembered, so further calls for that vault need no search. A miss is noted for
// uploadVault but is not used as an answer here: the next call searches again and can find a file
// that another device has created meanwhile.
QCoro::Task<std::optional<QString>> GDriveSyncClient::vaultFileId(const QString& vaultId) {
    if (std::optional<QString> cached = cachedFileId(vaultId))
        co_return cached;
    std::optional<QString> found = co_await searchFileId(vaultSearch(vaultId));
    if (found) {
        fileIdCache_.insert(vaultId, *found);
        searchedAbsent_.remove(vaultId);
    } else {
        searchedAbsent_.insert(vaultId);
    }
    co_return found;
}

// Replaces the content alone. The file keeps its name, folder and id, so a remembered id stays
// valid after the update.
QCoro::Task<HttpReply> GDriveSyncClient::updateContent(QString fileId, QString text) {
    const QUrl url = DriveConfig::current().gdriveApi.url(QStringLiteral("/upload/drive/v3") + filePath(fileId) +
                                                          QStringLiteral("?uploadType=media"));
    const QByteArray body = text.toUtf8();
    RequestBuilder build = [url, body] {
        return request(QByteArrayLiteral("PATCH"), url, {{QByteArray("Content-Type"), jsonType}}, body);
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), true);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

// Sends metadata and content in one multipart/related request, so that the file never exists
// without its content. The metadata part has to come first.
QCoro::Task<HttpReply> GDriveSyncClient::createFile(QString name, QString boundaryPrefix, QString text) {
    // The clock in milliseconds makes the boundary unlikely to occur in the content. With the
    // prefix "---lockmere_reg_" and a clock of 1000 it is "---lockmere_reg_1000", and a delimiter
    // line in the body reads "-----lockmere_reg_1000".
    const QByteArray boundary = (boundaryPrefix + QString::number(QDateTime::currentMSecsSinceEpoch())).toUtf8();
    Json metadata = Json::object();
    metadata["name"] = json::toStd(name);
    // Without this parent Drive would aim for the user's main folder, where the searches above do
    // not look.
    metadata["parents"] = Json::array({"appDataFolder"});
    QByteArray body;
    body += "--" + boundary + "\r\n";
    // The empty line ends the headers of the part; what follows is its content.
    body += "Content-Type: application/json; charset=UTF-8\r\n\r\n";
    body += QByteArray::fromStdString(json::dump(metadata)) + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Type: application/json\r\n\r\n";
    body += text.toUtf8() + "\r\n";
    // The two trailing dashes mark the end of the last part.
    body += "--" + boundary + "--";
    const QUrl url =
        DriveConfig::current().gdriveApi.url(QStringLiteral("/upload/drive/v3/files?uploadType=multipart"));
    // The header names the boundary without the two dashes that precede it in the body.
    const QByteArray type = "multipart/related; boundary=" + boundary;
    RequestBuilder build = [url, type, body] {
        return request(QByteArrayLiteral("POST"), url, {{QByteArray("Content-Type"), type}}, body);
    };
    QCoro::Task<HttpReply> pending = authorized(std::move(build), true);
    HttpReply reply = co_await std::move(pending);
    co_return reply;
}

QCoro::Task<void> GDriveSyncClient::connect() {
    co_await loadStoredTokens();
    // Set before the check, whose result does not change it.
    setConnected(true);
    try {
        const HttpReply reply = co_await get(QStringLiteral("/about?fields=user"), false);
        // The check runs with strict off to see the 401 itself. Refreshing is attempted just when
        // there is a refresh token to use.
        if (reply.status == 401 && refreshToken())
            co_await refresh();
    } catch (const ClientClosedException&) {
        // Handled before std::exception, so that a closed client ends the call instead of passing
        // for being offline.
        throw;
    } catch (const std::exception&) {
        // Offline the connection stands; the transfers report what is wrong.
    }
}

QCoro::Task<void> GDriveSyncClient::disconnect() {
    if (const std::optional<QString> token = accessToken()) {
        // The token goes in the form body: in the URL it would end up in logs on the way.
        HttpRequest revoke =
            request(QByteArrayLiteral("POST"), DriveConfig::current().googleToken.url(QStringLiteral("/revoke")),
                    {{QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")}},
                    formBody({{QStringLiteral("token"), *token}}));
        try {
            // Goes straight to the HTTP client instead of through authorized, since the token to
            // revoke is in the form itself. The reply is not read: whatever Google answers, the
            // local tokens are dropped.
            co_await httpClient().send(std::move(revoke));
        } catch (const ClientClosedException&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    // File ids belong to one account. Kept after a change of account, they would send transfers to
    // files which the new one does not have.
    fileIdCache_.clear();
    searchedAbsent_.clear();
    registryFileId_.reset();
    co_await forgetTokens();
}

QCoro::Task<std::optional<RemoteSyncMeta>> GDriveSyncClient::fetchRemoteMeta(SyncTarget target) {
    requireConnection();
    // Besides answering whether the file exists, this records the result for an upload that
    // follows. The lookup inside downloadVault is then served from the cache.
    const std::optional<QString> id = co_await vaultFileId(target.vaultId);
    if (!id)
        co_return std::nullopt;
    const std::optional<QString> text = co_await downloadVault(target);
    if (!text)
        co_return std::nullopt;
    // The searches ask for id and name alone, so no modification time is known and 0 is passed in
    // its place.
    co_return remoteMetaOf(*text, 0);
}

QCoro::Task<std::optional<QString>> GDriveSyncClient::downloadVault(SyncTarget target) {
    requireConnection();
    const std::optional<QString> id = co_await vaultFileId(target.vaultId);
    if (!id)
        co_return std::nullopt;
    // With alt=media Drive returns the content of the file; without it the reply would be its
    // metadata.
    const HttpReply reply = co_await get(filePath(*id) + QStringLiteral("?alt=media"), true);
    if (reply.status == 404) {
        // Deleted in Drive meanwhile: the next upload creates it anew.
        fileIdCache_.remove(target.vaultId);
        // Marks the vault as known to be absent, so uploadVault goes directly to creating the file
        // instead of searching once more.
        searchedAbsent_.insert(target.vaultId);
        co_return std::nullopt;
    }
    if (reply.status != 200)
        fail(QStringLiteral("Download fehlgeschlagen (Status: %1).").arg(reply.status));
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<void> GDriveSyncClient::uploadVault(SyncTarget target, QString fileText) {
    requireConnection();
    // Within a run `fetchRemoteMeta` has searched already: it cached the id of an existing file
    // or found none. Only an upload without that search looks first, so that it never makes
    // a second file of the same name.
    std::optional<QString> id = cachedFileId(target.vaultId);
    // Three cases: a cached id leads to an update, a vault noted as absent to a create, and a
    // vault in neither place is searched for first. After this line an empty id means that the
    // file has to be created.
    if (!id && !searchedAbsent_.contains(target.vaultId))
        id = co_await vaultFileId(target.vaultId);
    if (id) {
        const HttpReply reply = co_await updateContent(*id, std::move(fileText));
        if (reply.status != 200)
            fail(QStringLiteral("Upload fehlgeschlagen (Status: %1).").arg(reply.status));
        co_return;
    }
    const HttpReply reply = co_await createFile(driveVaultFileName(target.vaultId),
                                                QStringLiteral("---lockmere_boundary_"), std::move(fileText));
    if (reply.status != 200 && reply.status != 201)
        fail(QStringLiteral("Erstellen fehlgeschlagen (Status: %1).").arg(reply.status));
    // Removed before the reply is parsed. If parsing throws, the vault is neither cached nor
    // marked absent, so the next upload searches and finds the file just made instead of creating
    // a second one.
    searchedAbsent_.remove(target.vaultId);
    const Json data = json::parseObject(reply.text());
    fileIdCache_.insert(target.vaultId, json::requireString(data, "id"));
}

QCoro::Task<std::optional<QString>> GDriveSyncClient::downloadRegistry() {
    requireConnection();
    // A miss is not remembered: as long as no registry exists, each call searches again. A failed
    // search throws, whereas a failed read of the found file below gives nullopt.
    if (!registryFileId_)
        registryFileId_ = co_await searchFileId(registrySearch());
    if (!registryFileId_)
        co_return std::nullopt;
    const HttpReply reply = co_await get(filePath(*registryFileId_) + QStringLiteral("?alt=media"), true);
    if (reply.status != 200)
        co_return std::nullopt;
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<void> GDriveSyncClient::uploadRegistry(QString registryJson) {
    requireConnection();
    // Searching before creating avoids a second vaults.json. A failed search throws here, before
    // anything is written.
    if (!registryFileId_)
        registryFileId_ = co_await searchFileId(registrySearch());
    if (registryFileId_) {
        co_await updateContent(*registryFileId_, std::move(registryJson));
        co_return;
    }
    const HttpReply reply =
        co_await createFile(QStringLiteral("vaults.json"), QStringLiteral("---lockmere_reg_"), std::move(registryJson));
    // After a refused create the id stays empty and no error is raised, so the next call searches
    // again before it writes.
    if (reply.status == 200 || reply.status == 201) {
        const Json data = json::parseObject(reply.text());
        registryFileId_ = json::requireString(data, "id");
    }
}

QCoro::Task<QStringList> GDriveSyncClient::listVaults() {
    requireConnection();
    const HttpReply reply = co_await get(searchPath(listingSearch()), false);
    // A failed listing gives an empty list instead of an error, unlike the failed search in
    // searchFileId.
    if (reply.status != 200)
        co_return QStringList();
    const Json data = json::parseObject(reply.text());
    QStringList names;
    if (const Json* files = json::optArray(data, "files")) {
        for (const Json& file : *files) {
            // Entries that are not objects, or have no text as their name, are left out without
            // failing the listing.
            if (!file.is_object())
                continue;
            const Json* name = json::find(file, "name");
            if (name && name->is_string())
                names.append(json::toQString(name->get<std::string>()));
        }
    }
    co_return vaultIdsOf(names);
}

}  // namespace lockmere

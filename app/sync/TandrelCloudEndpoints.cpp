// Shared vaults, company vaults, invitations and feedback at the own cloud's backend.

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FormatException.h"
#include "app/sync/TandrelCloudClient.h"

namespace lockmere {

namespace {

// Body keeps its strings as UTF-8 std::string, which toStdString() produces, so umlauts in names
// and texts reach the JSON intact.
std::string utf8(const QString& text) { return text.toStdString(); }

// Gives a path below the API root. The share key is encoded as a single segment, so a key "a/b"
// gives "/shared-vaults/a%2Fb" and cannot add a path level.
QString sharedVaultPath(const QString& shareKey) {
    return QStringLiteral("/shared-vaults/") + TandrelCloudClient::segment(shareKey);
}

// Has no special case for the id "default", unlike vaultPath(): here it gives "/vaults/default",
// there "/vault". The two are therefore not interchangeable for that vault.
QString ownedVaultPath(const QString& vaultId) {
    return QStringLiteral("/vaults/") + TandrelCloudClient::segment(vaultId);
}

// The objects of the list `key` of a reply object; `required` turns an absent or null list
// into a format error instead of an empty list.
QList<TandrelCloudClient::Body> objectList(const TandrelCloudClient::Body& reply, const char* key, bool required) {
    // Elements are copied into this list, so the result stays valid after the reply, which callers
    // pass as a temporary, is gone.
    QList<TandrelCloudClient::Body> elements;
    const auto it = reply.find(key);
    // The test for end() has to come first, because an absent key leaves no value on which
    // is_null() could be called.
    if (it == reply.end() || it->is_null()) {
        if (required)
            throw FormatException(QStringLiteral("reply without the list %1").arg(QLatin1String(key)));
        return elements;
    }
    if (!it->is_array())
        throw FormatException(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
    // One element of the wrong type rejects the whole reply. A caller thus gets the complete list
    // or an exception, not a list that silently lacks entries.
    for (const TandrelCloudClient::Body& element : *it) {
        if (!element.is_object())
            throw FormatException(QStringLiteral("element of %1 is not an object").arg(QLatin1String(key)));
        elements.append(element);
    }
    return elements;
}

}  // namespace

// Posts the already wrapped vault key together with the code hash, and returns the server's object
// for the new share. The strings are taken by value because the coroutine is suspended during the
// request and must own what it uses afterwards.
QCoro::Task<TandrelCloudClient::Body> TandrelCloudClient::shareVault(QString codeHash, QString email, QString vaultId,
                                                                     QString vaultName, QString wrappedVaultKey,
                                                                     QString wrappingIv, QString wrappingTag) {
    // Stands before everything else so that no request is sent without a session. The exception is
    // kept in the task and reaches the caller when the task is awaited.
    requireSession();
    Body body = Body::object();
    body["email"] = utf8(email);
    // The role is fixed, so a share made through this method always asks for "editor".
    body["role"] = "editor";
    body["wrappedVaultKey"] = utf8(wrappedVaultKey);
    body["wrappingIv"] = utf8(wrappingIv);
    body["wrappingTag"] = utf8(wrappingTag);
    body["codeHash"] = utf8(codeHash);
    body["vaultName"] = utf8(vaultName);
    const QString path = ownedVaultPath(vaultId) + QStringLiteral("/share");
    const HttpReply reply = co_await apiPost(path, std::move(body));
    // The comparison is exact: 201 is success here, and a 200 would be thrown as a refusal
    // although it is also a 2xx status.
    co_return expectObject(reply, 201);
}

// Sends the vault key wrapped anew for the accepting user, along with the parameters in `kdf`.
// Unlike shareVault() it expects 200, not 201.
QCoro::Task<TandrelCloudClient::Body> TandrelCloudClient::acceptInvitation(QString codeHash, QString invitationId,
                                                                           Body kdf, QString shareKey,
                                                                           QString wrappedVaultKey, QString wrappingIv,
                                                                           QString wrappingTag) {
    requireSession();
    Body body = Body::object();
    body["invitationId"] = utf8(invitationId);
    body["shareKey"] = utf8(shareKey);
    body["codeHash"] = utf8(codeHash);
    body["wrappedVaultKey"] = utf8(wrappedVaultKey);
    body["wrappingIv"] = utf8(wrappingIv);
    body["wrappingTag"] = utf8(wrappingTag);
    // Nested as JSON exactly as the caller built it; its shape is not checked here. The value is
    // moved, so `kdf` must not be read after this line.
    body["kdf"] = std::move(kdf);
    const QString path = QStringLiteral("/invitations/accept");
    const HttpReply reply = co_await apiPost(path, std::move(body));
    co_return expectObject(reply, 200);
}

// The invitation is named in the path and the share key travels in the body. Just the status of
// the reply counts, so its content may be empty.
QCoro::Task<void> TandrelCloudClient::rejectInvitation(QString invitationId, QString shareKey) {
    requireSession();
    Body body = Body::object();
    body["shareKey"] = utf8(shareKey);
    const QString path = QStringLiteral("/invitations/") + segment(invitationId) + QStringLiteral("/reject");
    const HttpReply reply = co_await apiPost(path, std::move(body));
    expectStatus(reply, 200);
}

QCoro::Task<QList<TandrelCloudClient::Body>> TandrelCloudClient::getPendingInvitations() {
    requireSession();
    const QString path = QStringLiteral("/invitations/pending");
    const HttpReply reply = co_await apiGet(path);
    // With `false`, a reply without "invitations" or with null there means that nothing is pending
    // and gives an empty list. A value of another type still throws.
    co_return objectList(expectObject(reply, 200), "invitations", false);
}

// Returns the whole reply object without looking into it, so the caller has to check the fields it
// reads.
QCoro::Task<TandrelCloudClient::Body> TandrelCloudClient::getVaultMembers(QString vaultId) {
    requireSession();
    const QString path = ownedVaultPath(vaultId) + QStringLiteral("/members");
    const HttpReply reply = co_await apiGet(path);
    co_return expectObject(reply, 200);
}

// Both ids are encoded separately as path segments. Success is exactly 200: a 404 for an
// invitation that no longer exists throws, whereas deleteVault() turns a 404 into false.
QCoro::Task<void> TandrelCloudClient::revokeInvitation(QString vaultId, QString invitationId) {
    requireSession();
    const QString path = ownedVaultPath(vaultId) + QStringLiteral("/invitations/") + segment(invitationId);
    const HttpReply reply = co_await apiDelete(path);
    expectStatus(reply, 200);
}

// Follows the same status rule as revokeInvitation(). The parameter `userId` is the member to
// remove, not the signed-in user held in userId_.
QCoro::Task<void> TandrelCloudClient::removeVaultMember(QString vaultId, QString userId) {
    requireSession();
    const QString path = ownedVaultPath(vaultId) + QStringLiteral("/members/") + segment(userId);
    const HttpReply reply = co_await apiDelete(path);
    expectStatus(reply, 200);
}

// "firm" is a fixed part of the path, not a vault id. The vault has no id from the caller; the
// created vault is described by the object returned with the 201.
QCoro::Task<TandrelCloudClient::Body> TandrelCloudClient::registerFirmVault(QString name, QString wrappedVaultKey,
                                                                            QString wrappingIv, QString wrappingTag) {
    requireSession();
    Body body = Body::object();
    body["name"] = utf8(name);
    body["wrappedVaultKey"] = utf8(wrappedVaultKey);
    body["wrappingIv"] = utf8(wrappingIv);
    body["wrappingTag"] = utf8(wrappingTag);
    const QString path = QStringLiteral("/vaults/firm");
    const HttpReply reply = co_await apiPost(path, std::move(body));
    co_return expectObject(reply, 201);
}

QCoro::Task<QList<TandrelCloudClient::Body>> TandrelCloudClient::getSharedVaults() {
    requireSession();
    const QString path = QStringLiteral("/shared-vaults");
    const HttpReply reply = co_await apiGet(path);
    // With `true`, {"sharedVaults": []} gives an empty list, while {} or {"sharedVaults": null}
    // throws a FormatException.
    co_return objectList(expectObject(reply, 200), "sharedVaults", true);
}

QCoro::Task<std::optional<RemoteSyncMeta>> TandrelCloudClient::getSharedVaultMeta(QString shareKey) {
    requireSession();
    const QString path = sharedVaultPath(shareKey) + QStringLiteral("/meta");
    const HttpReply reply = co_await apiGet(path);
    // 404 and 403 must be handled before expectStatus(), which would throw the general refusal for
    // both.
    if (reply.status == 404)
        co_return std::nullopt;
    // The separate exception type matters to VaultTransfer::run(), which catches it before its
    // general handler and reports withdrawn access instead of a sync error.
    if (reply.status == 403)
        throw TandrelCloudAccessRevokedException(errorMessageFor(reply));
    expectStatus(reply, 200);
    co_return RemoteSyncMeta::fromReply(reply.json());
}

// Returns the reply body as text without parsing it. A 403 is thrown here as a general refusal;
// the type for withdrawn access comes from getSharedVaultMeta().
QCoro::Task<std::optional<QString>> TandrelCloudClient::getSharedVaultData(QString shareKey) {
    requireSession();
    const QString path = sharedVaultPath(shareKey);
    const HttpReply reply = co_await apiGet(path);
    if (reply.status == 404)
        co_return std::nullopt;
    expectStatus(reply, 200);
    co_return reply.text();
}

// The upload wraps the vault text as a string in {"data": ...}, whereas getSharedVaultData()
// returns the plain body. Statuses other than 200 are refusals, including a 409, which
// uploadVault() reports as a conflict of its own type.
QCoro::Task<void> TandrelCloudClient::putSharedVaultData(QString shareKey, QString data) {
    requireSession();
    Body body = Body::object();
    body["data"] = utf8(data);
    const QString path = sharedVaultPath(shareKey);
    const HttpReply reply = co_await apiPut(path, std::move(body));
    expectStatus(reply, 200);
}

// Needs a session like the other endpoints, so feedback cannot be sent while signed out. Success
// is exactly 201, and the reply's content is ignored.
QCoro::Task<void> TandrelCloudClient::postFeedback(QString appVersion, QString deviceInfo, QString text, QString type) {
    requireSession();
    Body body = Body::object();
    body["type"] = utf8(type);
    body["text"] = utf8(text);
    body["appVersion"] = utf8(appVersion);
    body["deviceInfo"] = utf8(deviceInfo);
    const QString path = QStringLiteral("/feedback");
    const HttpReply reply = co_await apiPost(path, std::move(body));
    expectStatus(reply, 201);
}

}  // namespace lockmere

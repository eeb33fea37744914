/*
 * Forwards sharing calls to the sync account's cloud client, and the shared-vault sync to the sync
 * runner. Both are held as guarded pointers that turn null when their object is destroyed, so
 * every call checks for that first. The status queries then answer as signed out, whereas the
 * requests fail with the signed-out error. No replies or session data are kept here.
 */
#include "app/shell/sharing/SyncSharingCloud.h"

#include "app/core/errors/Exceptions.h"
#include "app/sync/CloudFailures.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncRunner.h"
#include "app/sync/SyncService.h"

namespace lockmere {

SyncSharingCloud::SyncSharingCloud(SyncAccount* account, SyncRunner* runner) : account_(account), runner_(runner) {}

// The result does not own the account or runner and may outlive `sync`; its pointers then read as
// null.
std::shared_ptr<SharingCloud> sharingCloudOf(SyncService& sync) {
    return std::make_shared<SyncSharingCloud>(&sync.account(), &sync.runner());
}

// Tests whether the account exists, not whether its client has a session. Called inside a
// coroutine, the throw is stored in the task and reaches the caller at its co_await.
TandrelCloudClient& SyncSharingCloud::client() const {
    if (!account_)
        throw cloudSignedOutError();
    return account_->cloudClient();
}

// Looks at the chosen provider alone; whether a session exists is a separate question that
// isSignedIn answers.
bool SyncSharingCloud::isOwnCloudActive() const {
    return account_ && account_->activeProvider() == SyncProvider::tandrel;
}

bool SyncSharingCloud::isSignedIn() const { return account_ && account_->cloudClient().isSignedIn(); }

// Without an account there is no address, the same answer as from a client that has none.
std::optional<QString> SyncSharingCloud::accountEmail() const {
    return account_ ? account_->cloudClient().email() : std::nullopt;
}

std::optional<QString> SyncSharingCloud::accountUserId() const {
    return account_ ? account_->cloudClient().userId() : std::nullopt;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::shareVault(QString codeHash, QString email, QString vaultId,
                                                             QString vaultName, QString wrappedVaultKey,
                                                             QString wrappingIv, QString wrappingTag) {
    // The parameters are taken by value, so they live in the coroutine's frame and stay valid
    // while the request is suspended.
    Json reply =
        co_await client().shareVault(codeHash, email, vaultId, vaultName, wrappedVaultKey, wrappingIv, wrappingTag);
    co_return reply;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::acceptInvitation(QString codeHash, QString invitationId, Json kdf,
                                                                   QString shareKey, QString wrappedVaultKey,
                                                                   QString wrappingIv, QString wrappingTag) {
    Json reply = co_await client().acceptInvitation(codeHash, invitationId, kdf, shareKey, wrappedVaultKey, wrappingIv,
                                                    wrappingTag);
    co_return reply;
}

// Carries no reply: completion means the client call finished, and a failure arrives as an
// exception from the awaited task.
QCoro::Task<void> SyncSharingCloud::rejectInvitation(QString invitationId, QString shareKey) {
    co_await client().rejectInvitation(invitationId, shareKey);
}

QCoro::Task<QList<SharingCloud::Json>> SyncSharingCloud::getPendingInvitations() {
    QList<Json> list = co_await client().getPendingInvitations();
    co_return list;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::getVaultMembers(QString vaultId) {
    Json reply = co_await client().getVaultMembers(vaultId);
    co_return reply;
}

QCoro::Task<void> SyncSharingCloud::revokeInvitation(QString vaultId, QString invitationId) {
    co_await client().revokeInvitation(vaultId, invitationId);
}

QCoro::Task<void> SyncSharingCloud::removeVaultMember(QString vaultId, QString userId) {
    co_await client().removeVaultMember(vaultId, userId);
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::registerFirmVault(QString name, QString wrappedVaultKey,
                                                                    QString wrappingIv, QString wrappingTag) {
    Json reply = co_await client().registerFirmVault(name, wrappedVaultKey, wrappingIv, wrappingTag);
    co_return reply;
}

// An empty optional from the client is passed on unchanged, so callers must tell it apart from
// present data.
QCoro::Task<std::optional<QString>> SyncSharingCloud::getSharedVaultData(QString shareKey) {
    std::optional<QString> data = co_await client().getSharedVaultData(shareKey);
    co_return data;
}

QCoro::Task<void> SyncSharingCloud::syncSharedVault(QString fileText, SyncMeta localMeta, QString shareKey) {
    // This call depends on the runner and not on the account, hence its own check with the same
    // error as client().
    if (!runner_)
        throw cloudSignedOutError();
    co_await runner_->syncSharedVault(fileText, localMeta, shareKey);
}

}  // namespace lockmere

#include "app/shell/sharing/SyncSharingCloud.h"

#include "app/core/errors/Exceptions.h"
#include "app/sync/CloudFailures.h"
#include "app/sync/SyncService.h"

namespace lockmere {

SyncSharingCloud::SyncSharingCloud(SyncService* sync) : sync_(sync) {}

SyncService& SyncSharingCloud::sync() const {
    if (!sync_)
        throw cloudSignedOutError();
    return *sync_;
}

bool SyncSharingCloud::isOwnCloudActive() const { return sync_ && sync_->activeProvider() == SyncProvider::tandrel; }

bool SyncSharingCloud::isSignedIn() const { return sync_ && sync_->cloudClient().isSignedIn(); }

std::optional<QString> SyncSharingCloud::accountEmail() const {
    return sync_ ? sync_->cloudClient().email() : std::nullopt;
}

std::optional<QString> SyncSharingCloud::accountUserId() const {
    return sync_ ? sync_->cloudClient().userId() : std::nullopt;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::shareVault(QString codeHash, QString email, QString vaultId,
                                                             QString vaultName, QString wrappedVaultKey,
                                                             QString wrappingIv, QString wrappingTag) {
    Json reply = co_await sync().cloudClient().shareVault(codeHash, email, vaultId, vaultName, wrappedVaultKey,
                                                          wrappingIv, wrappingTag);
    co_return reply;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::acceptInvitation(QString codeHash, QString invitationId, Json kdf,
                                                                   QString shareKey, QString wrappedVaultKey,
                                                                   QString wrappingIv, QString wrappingTag) {
    Json reply = co_await sync().cloudClient().acceptInvitation(codeHash, invitationId, kdf, shareKey, wrappedVaultKey,
                                                                wrappingIv, wrappingTag);
    co_return reply;
}

QCoro::Task<void> SyncSharingCloud::rejectInvitation(QString invitationId, QString shareKey) {
    co_await sync().cloudClient().rejectInvitation(invitationId, shareKey);
}

QCoro::Task<QList<SharingCloud::Json>> SyncSharingCloud::getPendingInvitations() {
    QList<Json> list = co_await sync().cloudClient().getPendingInvitations();
    co_return list;
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::getVaultMembers(QString vaultId) {
    Json reply = co_await sync().cloudClient().getVaultMembers(vaultId);
    co_return reply;
}

QCoro::Task<void> SyncSharingCloud::revokeInvitation(QString vaultId, QString invitationId) {
    co_await sync().cloudClient().revokeInvitation(vaultId, invitationId);
}

QCoro::Task<void> SyncSharingCloud::removeVaultMember(QString vaultId, QString userId) {
    co_await sync().cloudClient().removeVaultMember(vaultId, userId);
}

QCoro::Task<SharingCloud::Json> SyncSharingCloud::registerFirmVault(QString name, QString wrappedVaultKey,
                                                                    QString wrappingIv, QString wrappingTag) {
    Json reply = co_await sync().cloudClient().registerFirmVault(name, wrappedVaultKey, wrappingIv, wrappingTag);
    co_return reply;
}

QCoro::Task<std::optional<QString>> SyncSharingCloud::getSharedVaultData(QString shareKey) {
    std::optional<QString> data = co_await sync().cloudClient().getSharedVaultData(shareKey);
    co_return data;
}

QCoro::Task<void> SyncSharingCloud::syncSharedVault(QString fileText, SyncMeta localMeta, QString shareKey) {
    co_await sync().syncSharedVault(fileText, localMeta, shareKey);
}

}  // namespace lockmere

#pragma once

#include "app/sharing/SharingCloud.h"

#include <QPointer>

#include <memory>

namespace lockmere {

class SyncAccount;
class SyncRunner;
class SyncService;
class TandrelCloudClient;

// Sharing's view of the own cloud, served by the sync account (its provider, the session of its
// cloud client and the client's shared-vault endpoints) and the sync runner (the shared-vault
// sync). Without an account it is the view of a device that is signed out.
class SyncSharingCloud final : public SharingCloud {
public:
    SyncSharingCloud(SyncAccount* account, SyncRunner* runner);

    bool isOwnCloudActive() const override;
    bool isSignedIn() const override;
    std::optional<QString> accountEmail() const override;
    std::optional<QString> accountUserId() const override;

    QCoro::Task<Json> shareVault(QString codeHash, QString email, QString vaultId, QString vaultName,
                                 QString wrappedVaultKey, QString wrappingIv, QString wrappingTag) override;
    QCoro::Task<Json> acceptInvitation(QString codeHash, QString invitationId, Json kdf, QString shareKey,
                                       QString wrappedVaultKey, QString wrappingIv, QString wrappingTag) override;
    QCoro::Task<void> rejectInvitation(QString invitationId, QString shareKey) override;
    QCoro::Task<QList<Json>> getPendingInvitations() override;
    QCoro::Task<Json> getVaultMembers(QString vaultId) override;
    QCoro::Task<void> revokeInvitation(QString vaultId, QString invitationId) override;
    QCoro::Task<void> removeVaultMember(QString vaultId, QString userId) override;
    QCoro::Task<Json> registerFirmVault(QString name, QString wrappedVaultKey, QString wrappingIv,
                                        QString wrappingTag) override;
    QCoro::Task<std::optional<QString>> getSharedVaultData(QString shareKey) override;
    QCoro::Task<void> syncSharedVault(QString fileText, SyncMeta localMeta, QString shareKey) override;

private:
    TandrelCloudClient& client() const;

    QPointer<SyncAccount> account_;
    QPointer<SyncRunner> runner_;
};

// The sharing view of `sync`'s account and runner.
std::shared_ptr<SharingCloud> sharingCloudOf(SyncService& sync);

}  // namespace lockmere

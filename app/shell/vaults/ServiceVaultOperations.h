/*
 * Binds the screens' VaultOperations interface to one vault service and an optional sharing cloud.
 * The service is watched but not owned, while the cloud is shared. Queries tolerate a missing
 * service; changes to vaults and settings require it.
 */
#pragma once

#include "app/shell/vaults/VaultOperations.h"

#include <QPointer>

#include <memory>

namespace lockmere {

class SharingCloud;
class VaultService;

// The screens' view of the one vault service (and, for company vaults, the own cloud as sharing
// sees it).
class ServiceVaultOperations final : public VaultOperations {
    Q_OBJECT
public:
    // `vaults` must not be null. `cloud` may be: isOwnCloudSignedIn() is then false, and
    // createVault() uses a stand-alone SyncSharingCloud for company vaults.
    ServiceVaultOperations(VaultService* vaults, std::shared_ptr<SharingCloud> cloud, QObject* parent = nullptr);

    QList<VaultRecord> vaultRecords() const override;
    std::optional<VaultRecord> currentRecord() const override;
    // Null once the service is gone. The pointer comes straight from the service, so read it
    // afresh instead of keeping it.
    const VaultData* data() const override;
    bool isVaultUnlocked(const QString& vaultId) const override;
    bool isVaultVisible(const QString& vaultId) const override;
    QMap<QString, QString> backgroundUnlockErrors() const override;
    bool isRecoveryEnabled() const override;
    QStringList vaultsWithoutRecovery() const override;
    std::optional<SecureBytes> masterKeyCopy() const override;
    KeyMap unlockedVaultKeys() const override;
    bool isOwnCloudSignedIn() const override;

    void setVaultVisible(const QString& vaultId, bool visible) override;
    void updateSettings(const VaultSettings& settings) override;
    void lockCurrentVault() override;
    QCoro::Task<VaultRecord> createVault(QString name, bool firm) override;
    QCoro::Task<void> switchVault(VaultRecord record) override;
    QCoro::Task<void> renameVault(QString vaultId, QString name) override;
    QCoro::Task<void> deleteVault(QString vaultId) override;
    QCoro::Task<void> changeMasterPassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<int> resetPasswordWithRecoveryCode(QString code, QString newPassword) override;
    QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key) override;

private:
    // Throws vaultLockedError() when the service is gone, so callers can use the reference without
    // a check of their own.
    VaultService& service() const;

    // Becomes null by itself when the service is destroyed.
    QPointer<VaultService> vaults_;
    // May be null; createVault() holds its own share during a call.
    std::shared_ptr<SharingCloud> cloud_;
};

}  // namespace lockmere

/*
 * Passes the screens' queries and commands on to the vault service, which may be destroyed while
 * this object still lives. Queries then answer with an empty value, while commands on vaults and
 * settings go through service(), which throws instead. Creating a company vault also involves the
 * sharing cloud. Changes in the service reach the screens through the forwarded changed signal.
 */
#include "app/shell/vaults/ServiceVaultOperations.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/recovery/VaultRecovery.h"
#include "app/core/vault/LegacyBiometricKey.h"
#include "app/core/vault/VaultService.h"
#include "app/sharing/FirmVaults.h"
#include "app/shell/sharing/SyncSharingCloud.h"
#include "app/shell/vaults/RecoveryCoverage.h"

namespace lockmere {

ServiceVaultOperations::ServiceVaultOperations(VaultService* vaults, std::shared_ptr<SharingCloud> cloud,
                                               QObject* parent)
    : VaultOperations(parent), vaults_(vaults), cloud_(std::move(cloud)) {
    Q_ASSERT(vaults);
    // Signal to signal: a change in the service is announced as this object's own, so listeners
    // need no pointer to the service.
    connect(vaults, &VaultService::changed, this, &VaultOperations::changed);
}

// vaults_ turns null when the service is destroyed. In a plain method the exception reaches the
// caller at once; in a coroutine it is kept in the task and thrown where that is awaited.
VaultService& ServiceVaultOperations::service() const {
    if (!vaults_)
        throw vaultLockedError();
    return *vaults_;
}

QList<VaultRecord> ServiceVaultOperations::vaultRecords() const {
    return vaults_ ? vaults_->vaultRecords() : QList<VaultRecord>();
}

std::optional<VaultRecord> ServiceVaultOperations::currentRecord() const {
    return vaults_ ? vaults_->currentRecord() : std::nullopt;
}

const VaultData* ServiceVaultOperations::data() const { return vaults_ ? vaults_->data() : nullptr; }

bool ServiceVaultOperations::isVaultUnlocked(const QString& vaultId) const {
    return vaults_ && vaults_->isVaultUnlocked(vaultId);
}

bool ServiceVaultOperations::isVaultVisible(const QString& vaultId) const {
    return vaults_ && vaults_->isVaultVisible(vaultId);
}

QMap<QString, QString> ServiceVaultOperations::backgroundUnlockErrors() const {
    return vaults_ ? vaults_->backgroundUnlockErrors() : QMap<QString, QString>();
}

bool ServiceVaultOperations::isRecoveryEnabled() const {
    return vaults_ && VaultRecovery(*vaults_).isRecoveryEnabled();
}

QStringList ServiceVaultOperations::vaultsWithoutRecovery() const {
    // The namespace picks the free function, which the member of the same name would otherwise
    // hide. With the service gone it gets an empty list.
    return lockmere::vaultsWithoutRecovery(vaultRecords());
}

std::optional<SecureBytes> ServiceVaultOperations::masterKeyCopy() const {
    return vaults_ ? vaults_->masterKeyCopy() : std::nullopt;
}

VaultOperations::KeyMap ServiceVaultOperations::unlockedVaultKeys() const {
    return vaults_ ? vaults_->unlockedVaultKeys() : KeyMap();
}

// Also false when no cloud was given; a sign-in counts only while the own cloud is the active one.
bool ServiceVaultOperations::isOwnCloudSignedIn() const {
    return cloud_ && cloud_->isOwnCloudActive() && cloud_->isSignedIn();
}

void ServiceVaultOperations::setVaultVisible(const QString& vaultId, bool visible) {
    service().setVaultVisible(vaultId, visible);
}

void ServiceVaultOperations::updateSettings(const VaultSettings& settings) { service().updateSettings(settings); }

void ServiceVaultOperations::lockCurrentVault() { service().lockCurrentVault(); }

QCoro::Task<VaultRecord> ServiceVaultOperations::createVault(QString name, bool firm) {
    if (!firm)
        co_return co_await service().createVault(std::move(name));
    // Company vaults are registered in the own cloud; without one, as on a device signed out.
    std::shared_ptr<SharingCloud> cloud = cloud_ ? cloud_ : std::make_shared<SyncSharingCloud>(nullptr, nullptr);
    // The local shared pointer keeps the cloud object alive across the wait, even if this object
    // is destroyed meanwhile. Being declared first, it also outlives firmVaults.
    FirmVaults firmVaults(*cloud);
    co_return co_await firmVaults.createFirmVault(service(), std::move(name));
}

QCoro::Task<void> ServiceVaultOperations::switchVault(VaultRecord record) {
    co_await service().switchVault(std::move(record));
}

QCoro::Task<void> ServiceVaultOperations::renameVault(QString vaultId, QString name) {
    co_await service().renameVault(std::move(vaultId), std::move(name));
}

QCoro::Task<void> ServiceVaultOperations::deleteVault(QString vaultId) {
    co_await service().deleteVault(std::move(vaultId));
}

QCoro::Task<void> ServiceVaultOperations::changeMasterPassword(QString currentPassword, QString newPassword) {
    co_await service().changeMasterPassword(std::move(currentPassword), std::move(newPassword));
}

QCoro::Task<int> ServiceVaultOperations::resetPasswordWithRecoveryCode(QString code, QString newPassword) {
    // The temporary VaultRecovery lives until the whole expression ends, which includes the wait.
    co_return co_await VaultRecovery(service()).resetPasswordWithRecoveryCode(std::move(code), std::move(newPassword));
}

QCoro::Task<void> ServiceVaultOperations::storeLegacyBiometricKeyIfEnabled(SecureBytes key) {
    // Without the namespace this method would call itself. It does not go through service(), so a
    // missing service does not stop it.
    co_await lockmere::storeLegacyBiometricKeyIfEnabled(std::move(key));
}

}  // namespace lockmere

/*
 * Passes the access screens' requests on to the vault service, which it holds through a guarded
 * pointer that turns null once the service is destroyed. After that, reads give a neutral answer
 * (locked, false or empty), while operations that need the service fail with the vault-locked
 * error from service(). Recovery requests go through a short-lived VaultRecovery built around the
 * service.
 */
#include "app/shell/unlock/VaultServiceAccess.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/recovery/VaultRecovery.h"
#include "app/core/vault/VaultService.h"
#include "app/shell/vaults/RecoveryCoverage.h"

namespace lockmere {

VaultServiceAccess::VaultServiceAccess(VaultService* vaults, QObject* parent) : VaultAccess(parent), vaults_(vaults) {
    Q_ASSERT(vaults);
    // Signal to signal: a change in the service is re-emitted here with no slot in between.
    connect(vaults, &VaultService::changed, this, &VaultAccess::changed);
}

VaultService& VaultServiceAccess::service() const {
    // Called inside the coroutine bodies, so this exception reaches the caller when it awaits the
    // returned task, not at the call itself.
    if (!vaults_)
        throw vaultLockedError();
    return *vaults_;
}

VaultState VaultServiceAccess::state() const { return vaults_ ? vaults_->state() : VaultState::locked; }

bool VaultServiceAccess::isUnlockedWithData() const { return vaults_ && vaults_->isUnlockedWithData(); }

std::optional<QString> VaultServiceAccess::errorText() const { return vaults_ ? vaults_->errorText() : std::nullopt; }

std::optional<VaultRecord> VaultServiceAccess::currentRecord() const {
    return vaults_ ? vaults_->currentRecord() : std::nullopt;
}

bool VaultServiceAccess::isRecoveryEnabled() const { return vaults_ && VaultRecovery(*vaults_).isRecoveryEnabled(); }

QStringList VaultServiceAccess::vaultsWithoutRecovery() const {
    // The qualified name picks the free function; unqualified, this member of the same name would
    // hide it.
    return vaults_ ? lockmere::vaultsWithoutRecovery(vaults_->vaultRecords()) : QStringList();
}

std::optional<SecureBytes> VaultServiceAccess::masterKeyCopy() const {
    return vaults_ ? vaults_->masterKeyCopy() : std::nullopt;
}

VaultAccess::KeyMap VaultServiceAccess::unlockedVaultKeys() const {
    return vaults_ ? vaults_->unlockedVaultKeys() : KeyMap();
}

QCoro::Task<void> VaultServiceAccess::initialize() { co_await service().initialize(); }

QCoro::Task<void> VaultServiceAccess::createFirstVault(QString password) {
    // A copy in the coroutine frame, so nothing after the wait reads a member of this object. It
    // turns null if the service is destroyed meanwhile, and the reselection below is then skipped.
    QPointer<VaultService> vaults = vaults_;
    std::exception_ptr failure;
    try {
        co_await service().createFirstVault(std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failed creation leaves the service in `error`, which the start gate would answer with an
    // unlock screen for a file that does not exist. Selecting the vault again gives
    // `uninitialized` when nothing was written (back to the wizard), `locked` when the file exists.
    if (vaults && vaults->state() != VaultState::unlocked)
        vaults->selectInitialVault();
    // The caller still receives the original failure, after the state has been put right.
    std::rethrow_exception(failure);
}

QCoro::Task<void> VaultServiceAccess::unlockWithPassword(QString password) {
    co_await service().unlockWithPassword(std::move(password));
}

QCoro::Task<void> VaultServiceAccess::unlockWithStoredKeys(KeyMap keys) {
    // The service copies the map before its first wait; this frame's copies wipe themselves.
    co_await service().unlockWithStoredKeys(keys);
}

QCoro::Task<void> VaultServiceAccess::openWithKey(SecureBytes key, std::optional<QString> memberUserId) {
    co_await service().openWithKey(key, std::move(memberUserId));
}

QCoro::Task<void> VaultServiceAccess::waitForBackgroundUnlock() {
    // With no service there is no background unlock to wait for, so this ends normally instead of
    // throwing.
    if (!vaults_)
        co_return;
    co_await vaults_->waitForBackgroundUnlock();
}

QCoro::Task<QString> VaultServiceAccess::enableRecovery(QString password, std::optional<QString> code) {
    // The temporary VaultRecovery lives until the end of the full expression, and so for the whole
    // wait.
    QString inForce = co_await VaultRecovery(service()).enableRecovery(std::move(password), std::move(code));
    co_return inForce;
}

QCoro::Task<QString> VaultServiceAccess::regenerateRecoveryCode(QString password) {
    QString code = co_await VaultRecovery(service()).regenerateRecoveryCode(std::move(password));
    co_return code;
}

QCoro::Task<void> VaultServiceAccess::disableRecovery(QString password) {
    co_await VaultRecovery(service()).disableRecovery(std::move(password));
}

}  // namespace lockmere

/*
 * Carries the bridge's unlock requests over to the vault service. The three coroutines reach it
 * through service(), which throws once the reference is null, while currentVaultId() answers
 * nullopt then.
 */
#include "app/integration/bridge/VaultServiceUnlockVault.h"

#include "app/core/vault/ports/IntegrationVault.h"

#include <stdexcept>

namespace lockmere {

VaultServiceUnlockVault::VaultServiceUnlockVault(IntegrationVault& service) : service_(&service) {}

IntegrationVault& VaultServiceUnlockVault::service() {
    if (!service_)
        throw std::logic_error("the vault service is gone");
    return *service_;
}

// A throw from service() is kept in the task and reaches the caller when it awaits the result.
QCoro::Task<void> VaultServiceUnlockVault::unlockWithPassword(QString password) {
    co_await service().unlockWithPassword(std::move(password));
}

// `key` is held by reference across the await, so the caller must keep it alive until the task has
// finished.
QCoro::Task<void> VaultServiceUnlockVault::openWithKey(const SecureBytes& key) {
    IntegrationVault& vault = service();
    // A member's slot of a shared vault is found by the member's user id.
    std::optional<QString> memberUserId = vault.currentRecord() ? vault.currentRecord()->userId : std::nullopt;
    co_await vault.openWithKey(key, std::move(memberUserId));
}

QCoro::Task<void> VaultServiceUnlockVault::unlockWithStoredKeys(const VaultKeyMap& keys) {
    co_await service().unlockWithStoredKeys(keys);
}

std::optional<QString> VaultServiceUnlockVault::currentVaultId() const {
    // A missing service and a service without a current record give the same answer.
    if (!service_ || !service_->currentRecord())
        return std::nullopt;
    return service_->currentRecord()->id;
}

}  // namespace lockmere

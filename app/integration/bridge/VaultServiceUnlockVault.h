/*
 * An adapter that offers the service's three ways of unlocking, by password, by key and by stored
 * keys, as awaitable tasks, and tells which vault is current.
 */
#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/integration/bridge/BridgeUnlockVault.h"

#include <QPointer>

namespace lockmere {

class IntegrationVault;

// The bridge's unlock operations on the program's vault service.
class VaultServiceUnlockVault : public BridgeUnlockVault {
public:
    explicit VaultServiceUnlockVault(IntegrationVault& service);

    QCoro::Task<void> unlockWithPassword(QString password) override;
    QCoro::Task<void> openWithKey(const SecureBytes& key) override;
    QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) override;
    std::optional<QString> currentVaultId() const override;

private:
    // Throws std::logic_error when service_ is null, so callers need no check of their own.
    IntegrationVault& service();

    VaultRef<IntegrationVault> service_;
};

}  // namespace lockmere

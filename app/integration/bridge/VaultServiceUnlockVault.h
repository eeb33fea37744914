#pragma once

#include "app/integration/bridge/BridgeUnlockVault.h"

#include <QPointer>

namespace lockmere {

class VaultService;

// The bridge's unlock operations on the program's vault service.
class VaultServiceUnlockVault : public BridgeUnlockVault {
public:
    explicit VaultServiceUnlockVault(VaultService& service);

    QCoro::Task<void> unlockWithPassword(QString password) override;
    QCoro::Task<void> openWithKey(const SecureBytes& key) override;
    QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) override;
    std::optional<QString> currentVaultId() const override;

private:
    VaultService& service();

    QPointer<VaultService> service_;
};

}  // namespace lockmere

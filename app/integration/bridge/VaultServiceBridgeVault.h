/*
 * An adapter that lets code written against BridgeVault read the vault's state and entries, lock
 * it and subscribe to it by way of one IntegrationVault. Here that class is only forward-declared,
 * so users of this header do not pull in its definition.
 */
#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/integration/bridge/BridgeVault.h"

#include <QPointer>

namespace lockmere {

class IntegrationVault;

// The bridge's view of the program's vault core.
class VaultServiceBridgeVault : public BridgeVault {
public:
    explicit VaultServiceBridgeVault(IntegrationVault& service);

    VaultState state() const override;
    bool isUnlockedWithData() const override;
    std::optional<QString> currentVaultName() const override;
    QList<VaultEntryRef> visibleEntries() const override;
    void lockAll() override;
    std::function<void()> subscribe(std::function<void()> listener) override;

private:
    VaultRef<IntegrationVault> service_;
};

}  // namespace lockmere

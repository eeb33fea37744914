#pragma once

#include "app/integration/bridge/BridgeVault.h"

#include <QPointer>

namespace lockmere {

class VaultService;

// The bridge's view of the program's vault service.
class VaultServiceBridgeVault : public BridgeVault {
public:
    explicit VaultServiceBridgeVault(VaultService& service);

    VaultState state() const override;
    bool isUnlockedWithData() const override;
    std::optional<QString> currentVaultName() const override;
    QList<VaultEntryRef> visibleEntries() const override;
    void lockAll() override;
    std::function<void()> subscribe(std::function<void()> listener) override;

private:
    QPointer<VaultService> service_;
};

}  // namespace lockmere

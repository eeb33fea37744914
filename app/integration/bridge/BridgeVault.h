#pragma once

#include "app/core/model/VaultEntryRef.h"
#include "app/core/model/VaultState.h"

#include <QList>
#include <QString>

#include <functional>

namespace lockmere {

// What the bridge reads of the vault core and the one thing it does to it (lock everything).
class BridgeVault {
public:
    virtual ~BridgeVault() = default;
    virtual VaultState state() const = 0;
    virtual bool isUnlockedWithData() const = 0;
    // The current vault record's name, or none.
    virtual std::optional<QString> currentVaultName() const = 0;
    // The entries of the visible vaults, vault after vault.
    virtual QList<VaultEntryRef> visibleEntries() const = 0;
    virtual void lockAll() = 0;
    // Calls `listener` on every change notification of the vault service until the returned
    // function is called.
    virtual std::function<void()> subscribe(std::function<void()> listener) = 0;
};

}  // namespace lockmere

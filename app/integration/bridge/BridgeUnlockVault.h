#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/vault/VaultKeyMap.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The vault service's unlock operations as the bridge's unlock actions use them. Each fails
// with an exception when the vault does not open.
class BridgeUnlockVault {
public:
    virtual ~BridgeUnlockVault() = default;
    // Opens the current vault (or the first one the password opens) and the others in the
    // background.
    virtual QCoro::Task<void> unlockWithPassword(QString password) = 0;
    // Opens the current vault with a stored master key (copied, never adopted).
    virtual QCoro::Task<void> openWithKey(const SecureBytes& key) = 0;
    // Opens the vaults whose stored keys are in `keys` (copied before the first wait).
    virtual QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) = 0;
    // The id of the current vault record, none when there is none.
    virtual std::optional<QString> currentVaultId() const = 0;
};

}  // namespace lockmere

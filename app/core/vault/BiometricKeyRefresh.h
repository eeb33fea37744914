#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/vault/VaultKeyMap.h"

#include <qcorotask.h>

namespace lockmere {

// After a master-password change the stored biometric keys are those of the old password.
// Both take their keys by value and wipe them when they end.

// When biometric unlock is enabled, writes `key` as the single-key entry.
QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key);
// When biometric unlock is enabled, replaces the stored per-vault keys with `keys`.
QCoro::Task<void> refreshBiometricKeyIfEnabled(VaultKeyMap keys);

}  // namespace lockmere

#pragma once

#include "app/shell/vaults/VaultOperations.h"

#include <qcorotask.h>

namespace lockmere {

// Stores the biometric keys of the vaults that are unlocked now, keeping the stored keys of
// vaults that are locked at this moment (they would otherwise lose biometric unlock), and
// zero-fills every copy in `keys` afterwards, also when storing fails. Does nothing with an
// empty map. `keys` must stay alive until the task has finished.
QCoro::Task<void> mergeBiometricKeys(VaultOperations::KeyMap& keys);

}  // namespace lockmere

#pragma once

#include <QPointer>

#include <qcorotask.h>

namespace lockmere {

class VaultAccess;

// After a password unlock: once the background unlock of the other vaults has ended, stores the
// master keys of every unlocked vault for biometric unlock (when it is switched on), keeping
// the stored keys of vaults that stay locked. Every key copy is zero-filled afterwards. Runs
// whether or not the unlock screen is still there. True when it succeeded (also when biometric
// unlock is off); a failure is logged as "Background biometric key update failed: <type>".
QCoro::Task<bool> refreshBiometricKeys(QPointer<VaultAccess> vault);

}  // namespace lockmere

#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <qcorotask.h>

namespace lockmere {

// After a master-password change the stored single-key entry is that of the old password: when
// biometric unlock is enabled, writes `key` there. Takes the key by value and wipes it.
QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key);

}  // namespace lockmere

#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QString>

namespace lockmere {

inline constexpr std::size_t kRecoverySeedSize = 64;

// The seed of a recovery code: PBKDF2-HMAC-SHA512 over the UTF-8 bytes of the normalised code,
// salt "mnemonic", 2048 iterations, 64 bytes (the standard mnemonic seed without passphrase).
// The code must pass `decodeRecoveryCode` first; its FormatException passes on.
SecureBytes deriveRecoverySeed(const QString& code);

// The password the recovery slot's key is derived from: the base64 text of the seed. The
// caller wipes it.
QString recoveryPassword(const SecureBytes& seed);

}  // namespace lockmere

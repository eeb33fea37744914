#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/EncryptedBlob.h"
#include "app/core/model/KdfParams.h"

namespace lockmere {

// The key of a new vault created beside the current one: it opens with the current master
// password, so it takes the current vault's KDF parameters (salt included) and is wrapped under
// the current master key.
struct NewVaultKeyMaterial {
    SecureBytes vaultKey;      // 32 random bytes
    KdfParams kdf;             // the parameters the wrapping master key was derived under
    EncryptedBlob wrappedKey;  // `vaultKey` wrapped under the current master key
};

}  // namespace lockmere

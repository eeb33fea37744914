/*
 * Wraps deriveKey in a replaceable function object, moving the password and parameters on.
 */
#include "app/core/vault/KeyDeriver.h"

#include "app/core/crypto/KeyDerivation.h"

namespace lockmere {

KeyDeriver defaultKeyDeriver() {
    return [](QString password, KdfParams kdf) { return deriveKey(std::move(password), std::move(kdf)); };
}

}  // namespace lockmere

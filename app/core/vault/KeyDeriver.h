#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"

#include <QString>

#include <qcorotask.h>

#include <functional>

namespace lockmere {

// Turns a master password into a master key under the given parameters. The vault service uses
// `deriveKey` (Argon2id on a worker); tests inject their own to control timing.
using KeyDeriver = std::function<QCoro::Task<SecureBytes>(QString password, KdfParams kdf)>;

KeyDeriver defaultKeyDeriver();

}  // namespace lockmere

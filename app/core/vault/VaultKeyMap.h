#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QString>

#include <map>

namespace lockmere {

// Vault id -> master key of that vault (the bytes that open its slot), as stored for biometric
// unlock and as handed out by the vault service. The map owns its buffers; every holder wipes
// its own map.
using VaultKeyMap = std::map<QString, SecureBytes>;

VaultKeyMap cloneKeys(const VaultKeyMap& keys);
void zeroFillKeys(VaultKeyMap& keys) noexcept;

}  // namespace lockmere

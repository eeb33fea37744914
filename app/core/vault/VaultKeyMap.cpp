/*
 * Copies key maps buffer by buffer and zeroes them in place; wiping keeps the ids and entries.
 */
#include "app/core/vault/VaultKeyMap.h"

namespace lockmere {

VaultKeyMap cloneKeys(const VaultKeyMap& keys) {
    VaultKeyMap copy;
    for (const auto& [id, key] : keys)
        copy.emplace(id, key.clone());
    return copy;
}

void zeroFillKeys(VaultKeyMap& keys) noexcept {
    for (auto& entry : keys)
        entry.second.zeroFill();
}

}  // namespace lockmere

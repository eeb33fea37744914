#include "app/shell/vaults/BiometricKeyUpdate.h"

#include "app/core/biometric/BiometricKeyService.h"

namespace lockmere {

namespace {

void zeroFill(VaultOperations::KeyMap& keys) noexcept {
    for (auto& [id, key] : keys)
        key.zeroFill();
}

}  // namespace

QCoro::Task<void> mergeBiometricKeys(VaultOperations::KeyMap& keys) {
    if (keys.empty())
        co_return;
    BiometricKeyService::KeyMap copies;
    for (const auto& [id, key] : keys)
        copies.emplace(id, key.clone());
    try {
        // The service wipes the copies it was given when it is done with them.
        co_await BiometricKeyService::mergeKeys(std::move(copies));
    } catch (...) {
        zeroFill(keys);
        throw;
    }
    zeroFill(keys);
}

}  // namespace lockmere

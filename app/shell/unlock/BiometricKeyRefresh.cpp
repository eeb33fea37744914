#include "app/shell/unlock/BiometricKeyRefresh.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/shell/unlock/VaultAccess.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace lockmere {

namespace {

QString errorType(const std::exception& e) {
    if (const auto* known = dynamic_cast<const LockmereException*>(&e))
        return known->className();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

}  // namespace

QCoro::Task<bool> refreshBiometricKeys(QPointer<VaultAccess> vault) {
    VaultAccess::KeyMap keys;
    try {
        if (vault)
            co_await vault->waitForBackgroundUnlock();
        const bool enabled = co_await BiometricKeyService::isEnabled();
        if (!enabled)
            co_return true;
        if (vault)
            keys = vault->unlockedVaultKeys();
        if (!keys.empty()) {
            BiometricKeyService::KeyMap copies;
            for (const auto& [id, key] : keys)
                copies.emplace(id, key.clone());
            // Merged, not replaced: a vault with another password that is still locked keeps
            // its biometric key.
            co_await BiometricKeyService::mergeKeys(std::move(copies));
        }
    } catch (const std::exception& e) {
        for (auto& [id, key] : keys)
            key.zeroFill();
        qWarning().noquote() << "Background biometric key update failed:" << errorType(e);
        co_return false;
    }
    for (auto& [id, key] : keys)
        key.zeroFill();
    co_return true;
}

}  // namespace lockmere

#include "app/shell/unlock/BiometricKeyRefresh.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/shell/unlock/VaultAccess.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"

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
        // Merged, not replaced: a vault with another password that is still locked keeps its
        // biometric key. The copies in `keys` are zero-filled however it ends.
        co_await mergeBiometricKeys(keys);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Background biometric key update failed:" << errorType(e);
        co_return false;
    }
    co_return true;
}

}  // namespace lockmere

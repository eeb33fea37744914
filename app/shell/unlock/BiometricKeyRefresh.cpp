#include "app/shell/unlock/BiometricKeyRefresh.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/shell/ShellLog.h"
#include "app/shell/unlock/VaultAccess.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"

#include <QDebug>

namespace lockmere {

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
        logFailure(lcShell(), QStringLiteral("Background biometric key update"), e);
        co_return false;
    }
    co_return true;
}

}  // namespace lockmere

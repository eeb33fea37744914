#pragma once

#include "app/core/async/AsyncMutex.h"
#include "app/integration/bridge/BridgeLockout.h"
#include "app/integration/bridge/BridgeUnlockHandler.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class BiometricKeyService;
class BridgeUnlockVault;
class SecureBytes;

// The bridge's "unlock" (master password, under the lockout) and "unlockBiometric" actions.
// Password attempts run one at a time, in the order they came: a burst of requests cannot run
// key derivations side by side, and each attempt looks at the lockout again when its turn
// comes, so the attempts queued behind the one that starts a lockout are refused untried.
class BridgeUnlockActions : public BridgeUnlockHandler {
public:
    // Brings the program window to the front before the system prompt opens over it.
    using WindowToFront = std::function<QCoro::Task<void>()>;

    // `biometric` may be null: "unlockBiometric" then answers "Biometrie nicht verfuegbar".
    BridgeUnlockActions(std::shared_ptr<BridgeUnlockVault> vault, BiometricKeyService* biometric,
                        WindowToFront windowToFront = raiseProgramWindow);

    QCoro::Task<void> loadLockoutState() override;
    QCoro::Task<BridgeUnlockResult> unlock(Json params) override;
    QCoro::Task<BridgeUnlockResult> unlockBiometric() override;

    const BridgeLockout& lockout() const { return lockout_; }
    // Password attempts handed to the vault and not yet ended (at most one).
    int attemptsRunning() const { return attemptsRunning_; }

    // Restores, shows, focuses and briefly raises the program window (100 ms on top);
    // failures are ignored.
    static QCoro::Task<void> raiseProgramWindow();

private:
    std::optional<BridgeUnlockResult> refusedByLockout() const;
    QCoro::Task<BridgeUnlockResult> tryPassword(QString password);
    QCoro::Task<std::optional<SecureBytes>> loadLegacyBiometricKey();

    std::shared_ptr<BridgeUnlockVault> vault_;
    BiometricKeyService* biometric_;
    WindowToFront windowToFront_;
    BridgeLockout lockout_;
    AsyncMutex passwordAttempts_;
    int attemptsRunning_ = 0;
};

}  // namespace lockmere

#include "app/core/vault/VaultService.h"
#include "app/entries/otp/Totp.h"
#include "app/integration/bridge/BridgeUnlockActions.h"
#include "app/integration/bridge/BrowserBridge.h"
#include "app/integration/bridge/NativeHostRegistration.h"
#include "app/integration/bridge/VaultServiceUnlockVault.h"
#include "app/platform/power/SuspendForwarder.h"
#include "app/platform/ui/PlatformUi.h"
#include "app/shell/startup/StartUp.h"
#include "app/shell/window/TrayWindowController.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

namespace lockmere {

StartUpSteps StartUpSteps::defaults() {
    StartUpSteps steps;
    // The window controller can only be made once the main window is installed; the lock
    // callback arrives before that and is handed over first thing in the window set-up, so a
    // set-up that fails half-way still leaves suspend locking the vaults.
    auto lockCallback = std::make_shared<std::function<void()>>();
    steps.setLockCallback = [lockCallback](std::function<void()> callback) { *lockCallback = std::move(callback); };
    steps.initDesktopWindow = [lockCallback](QWidget* mainWindow) -> QCoro::Task<void> {
        if (!mainWindow)
            throw std::logic_error("no main window");
        PlatformUi::installMainWindow(mainWindow);
        // The native shell program sends "suspend" on the power channel on Windows; here logind
        // announces it through the forwarder.
        SuspendForwarder& forwarder = SuspendForwarder::startForSystem();
        TrayWindowController& controller = TrayWindowController::instance();
        controller.setLockCallback(*lockCallback);
        controller.lockOnSuspend(forwarder);
        co_await controller.initDesktopWindow();
    };
    steps.startBrowserBridge = [](VaultService& vault, BiometricKeyService& biometric) -> QCoro::Task<void> {
        BrowserBridge& bridge = BrowserBridge::instance();
        // The bridge's generateTotp uses the entries' code generator.
        bridge.setTotpCodeSource([](const TotpConfig& config, qint64 unixMs) {
            return totpCodeAt(config.secret, config.algorithm, config.digits, config.period, unixMs).code;
        });
        bridge.setUnlockHandler(
            std::make_shared<BridgeUnlockActions>(std::make_shared<VaultServiceUnlockVault>(vault), &biometric));
        bridge.setNativeHostRegistration(
            []() -> QCoro::Task<bool> { co_return NativeHostRegistration::forThisProgram().registerNativeHost(); });
        co_await bridge.start(vault, biometric);
    };
    return steps;
}

}  // namespace lockmere

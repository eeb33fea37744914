#include "app/integration/bridge/BrowserBridge.h"
#include "app/platform/power/SuspendForwarder.h"
#include "app/platform/ui/PlatformUi.h"
#include "app/shell/startup/StartUp.h"
#include "app/shell/window/TrayWindowController.h"

#include <QWidget>

#include <stdexcept>

namespace lockmere {

StartUpSteps StartUpSteps::defaults() {
    StartUpSteps steps;
    steps.initDesktopWindow = [](QWidget* mainWindow) -> QCoro::Task<void> {
        if (!mainWindow)
            throw std::logic_error("no main window");
        PlatformUi::installMainWindow(mainWindow);
        // The native shell program forwards suspend on Windows; here logind announces it and
        // the forwarder sends the same "suspend" message on the power channel.
        SuspendForwarder::startForSystem();
        co_await TrayWindowController::instance().initDesktopWindow();
    };
    steps.setLockCallback = [](std::function<void()> lockCallback) {
        TrayWindowController::instance().setLockCallback(std::move(lockCallback));
    };
    steps.startBrowserBridge = [](VaultService& vault, BiometricKeyService& biometric) -> QCoro::Task<void> {
        co_await BrowserBridge::instance().start(vault, biometric);
    };
    return steps;
}

}  // namespace lockmere

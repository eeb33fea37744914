/*
 * Fills and reads the window-level slots of the current environment. The window manager must be
 * installed before it is asked for, whereas the tray manager is created on first request and then
 * kept in its slot.
 */
#include "app/platform/ui/PlatformUi.h"

#include "app/platform/Environment.h"

#include "app/platform/ui/QtTrayManager.h"
#include "app/platform/ui/QtWindowManager.h"
#include "app/platform/ui/WindowLifecycle.h"

#include <stdexcept>

namespace lockmere {

void PlatformUi::installMainWindow(QWidget* mainWindow) {
    Environment& environment = Environment::current();
    environment.windowManager = std::make_shared<QtWindowManager>(mainWindow);
    environment.lifecycle = std::make_shared<WindowLifecycle>(mainWindow);
}

WindowManager& PlatformUi::windowManager() {
    auto& slot = Environment::current().windowManager;
    if (!slot)
        throw std::logic_error("no main window installed");
    return *slot;
}

TrayManager& PlatformUi::trayManager() {
    // Bound by reference, so the assignment below fills the environment's own slot.
    auto& slot = Environment::current().trayManager;
    if (!slot)
        slot = std::make_shared<QtTrayManager>();
    return *slot;
}

}  // namespace lockmere

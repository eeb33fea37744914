#include "app/platform/ui/PlatformUi.h"

#include "app/platform/ui/QtTrayManager.h"
#include "app/platform/ui/QtWindowManager.h"
#include "app/platform/ui/WindowLifecycle.h"

#include <stdexcept>

namespace lockmere {

namespace {

std::shared_ptr<WindowManager>& windowSlot() {
    static std::shared_ptr<WindowManager> slot;
    return slot;
}

std::shared_ptr<TrayManager>& traySlot() {
    static std::shared_ptr<TrayManager> slot;
    return slot;
}

}  // namespace

void PlatformUi::installMainWindow(QWidget* mainWindow) {
    setWindowManager(std::make_shared<QtWindowManager>(mainWindow));
    AppLifecycle::setCurrent(std::make_shared<WindowLifecycle>(mainWindow));
}

WindowManager& PlatformUi::windowManager() {
    auto& slot = windowSlot();
    if (!slot)
        throw std::logic_error("no main window installed");
    return *slot;
}

TrayManager& PlatformUi::trayManager() {
    auto& slot = traySlot();
    if (!slot)
        slot = std::make_shared<QtTrayManager>();
    return *slot;
}

void PlatformUi::setWindowManager(std::shared_ptr<WindowManager> manager) { windowSlot() = std::move(manager); }

void PlatformUi::setTrayManager(std::shared_ptr<TrayManager> manager) { traySlot() = std::move(manager); }

}  // namespace lockmere

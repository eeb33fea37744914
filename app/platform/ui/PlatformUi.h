#pragma once

#include <memory>

class QWidget;

namespace lockmere {

class TrayManager;
class WindowManager;

// The process-wide window-level platform services. The start-up installs the real ones around
// the main window; tests install fakes.
class PlatformUi {
public:
    // Installs the Qt window manager and the window-based lifecycle for `mainWindow`.
    static void installMainWindow(QWidget* mainWindow);

    // Fails with std::logic_error until a window manager was installed.
    static WindowManager& windowManager();
    // The Qt tray icon unless another one was installed.
    static TrayManager& trayManager();

    static void setWindowManager(std::shared_ptr<WindowManager> manager);
    static void setTrayManager(std::shared_ptr<TrayManager> manager);
};

}  // namespace lockmere

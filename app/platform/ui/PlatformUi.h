#pragma once

class QWidget;

namespace lockmere {

class TrayManager;
class WindowManager;

// The window-level platform services of the current environment (`Environment`). The start-up
// installs the real ones around the main window; tests set fakes on their environment.
class PlatformUi {
public:
    // Installs the Qt window manager and the window-based lifecycle for `mainWindow`.
    static void installMainWindow(QWidget* mainWindow);

    // Fails with std::logic_error until a window manager was installed.
    static WindowManager& windowManager();
    // The Qt tray icon unless another one was installed.
    static TrayManager& trayManager();
};

}  // namespace lockmere

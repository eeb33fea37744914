#pragma once

class QWidget;

namespace lockmere {

// The main window the module attaches to. The shell program creates it (titled "Lockmere" at
// 100, 100, 480 x 800) and names it; without a shell program (tools, tests) the module makes
// an equal one itself.
class HostWindow {
public:
    static constexpr const char* kObjectName = "lockmereMainWindow";

    static QWidget* mainWindow();
};

}  // namespace lockmere

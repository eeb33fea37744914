#pragma once

#include "EngineProject.h"
#include "MessageChannel.h"
#include "ViewController.h"
#include "Win32Window.h"

#include <functional>
#include <memory>

// What tells the two programs' windows apart.
struct EngineHostOptions {
    // Registers the program's plug-ins with the engine, in the program's order.
    std::function<void(LmEngineRef)> registerPlugins;
    // `lockmere`: sends "suspend" on "lockmere/power" when the system is about to suspend.
    bool powerChannel = false;
    // `lockmere`: keeps the window's content out of screen captures.
    bool excludeFromCapture = false;
};

// The top-level window that hosts the engine's view: starts the engine when the window is
// created, registers the plug-ins, shows the window after the engine's first frame, offers
// every window message to the engine first and forwards suspend events.
class EngineHostWindow : public Win32Window {
public:
    EngineHostWindow(const EngineProject& project, EngineHostOptions options);
    ~EngineHostWindow() override;

    static constexpr const char* kPowerChannel = "lockmere/power";

protected:
    LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    EngineProject project_;
    EngineHostOptions options_;
    std::unique_ptr<ViewController> viewController_;
    std::unique_ptr<MessageChannel> powerChannel_;
};

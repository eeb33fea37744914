#pragma once

#include "EngineProject.h"
#include "engine/lockmere_engine.h"

#include <optional>

// Owns a view controller of the engine: creating it starts the engine with a view of the
// given size, destroying it shuts the engine down.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    LmEngineRef engine() const;
    // The view's native window; null when the engine could not make a view.
    HWND viewWindow() const;

    void forceRedraw();
    // The engine's answer when it handled the message itself.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    LmViewControllerRef controller_ = nullptr;
};

/*
 * Hosts the engine's view in a top-level window. Win32Window calls onWindowCreated once the native
 * window exists; that starts the engine, registers plug-ins, attaches the view and then waits for
 * a frame before showing the window. Later messages go to the engine first and reach the base
 * class only if neither the engine nor the power handling answers them.
 */
#include "EngineHostWindow.h"

namespace {

// WDA_EXCLUDEFROMCAPTURE; older SDK headers do not name it.
constexpr DWORD kExcludeFromCapture = 0x11;

}  // namespace

EngineHostWindow::EngineHostWindow(const EngineProject& project, EngineHostOptions options)
    : project_(project), options_(std::move(options)) {}

EngineHostWindow::~EngineHostWindow() {
    // The channel holds a messenger obtained from the engine, so it goes first. Both are released
    // here because the base destructor can no longer reach this class's onWindowDestroyed.
    powerChannel_.reset();
    viewController_.reset();
}

bool EngineHostWindow::onWindowCreated() {
    if (!Win32Window::onWindowCreated())
        return false;

    const RECT frame = getClientArea();
    // make_unique would run before the assignment frees the old controller; resetting first keeps
    // two engines from overlapping.
    viewController_.reset();
    viewController_ = std::make_unique<ViewController>(frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!viewController_->engine() || !viewController_->viewWindow())
        return false;
    if (options_.registerPlugins)
        options_.registerPlugins(viewController_->engine());
    setChildContent(viewController_->viewWindow());

    if (options_.powerChannel)
        powerChannel_ =
            std::make_unique<MessageChannel>(LmEngineGetMessenger(viewController_->engine()), kPowerChannel);
    if (options_.excludeFromCapture) {
        // Nothing depends on it succeeding (older systems do not know the value).
        SetWindowDisplayAffinity(getHandle(), kExcludeFromCapture);
    }

    // Shown once the engine has drawn; the forced redraw makes sure a frame is still to come.
    LmEngineSetNextFrameCallback(
        viewController_->engine(), [](void* self) { static_cast<EngineHostWindow*>(self)->showWindow(); }, this);
    viewController_->forceRedraw();
    return true;
}

// Can run more than once per window, and also before the first creation; resetting an empty
// pointer does nothing.
void EngineHostWindow::onWindowDestroyed() { viewController_.reset(); }

LRESULT EngineHostWindow::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (viewController_) {
        if (const std::optional<LRESULT> handled =
                viewController_->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *handled;
    }
    switch (message) {
        case WM_FONTCHANGE:
            if (viewController_)
                LmEngineReloadSystemFonts(viewController_->engine());
            break;
        case WM_POWERBROADCAST:
            if (options_.powerChannel) {
                // Other power events, such as a resume, send nothing and just get the default
                // handling.
                if (wparam == PBT_APMSUSPEND && powerChannel_)
                    powerChannel_->sendString("suspend");
                return DefWindowProcW(window, message, wparam, lparam);
            }
            break;
        default:
            break;
    }
    return Win32Window::handleWindowMessage(window, message, wparam, lparam);
}

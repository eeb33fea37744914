// A stand-in of the engine for the shell programs' tests: makes an empty view window, logs
// what the shell asks of it (project, plug-in registrars, channel messages, font reloads) to
// the file named by LOCKMERE_TEST_LOG, and, once the window is shown, plays the scenario named
// by LOCKMERE_TEST_SCENARIO against the top-level window. LOCKMERE_TEST_DPI sets the monitor
// DPI it reports, LOCKMERE_TEST_NO_VIEW=1 makes it fail to make a view, and
// LOCKMERE_TEST_EARLY_SUSPEND=1 sends a suspend broadcast while the plug-ins are registered.

#define LOCKMERE_ENGINE_IMPLEMENTATION
#include "engine/lockmere_engine.h"
#include "test_engine/TestLog.h"

#include <cstdio>
#include <string>

// Plays the part of the UI engine towards a shell program and logs what it is asked, so that a
// test can judge a run by its lines. One LmViewController_ owns the engine, its messenger and the
// view; the engine, view and messenger pointers handed out point into it and end with
// LmViewControllerDestroy. A forced redraw posts the frame message to the view; the frame runs the
// next-frame callback and posts the scenario message, which may send broadcasts to the top-level
// window and then posts WM_CLOSE. Without a forced redraw neither the scenario nor that close
// takes place.
struct LmMessenger_ {};
struct LmPluginRegistrar_ {
    std::string name;
};
struct LmView_ {
    HWND window = nullptr;
};
struct LmEngine_ {
    LmMessenger_ messenger;
    void (*nextFrame)(void*) = nullptr;
    void* nextFrameData = nullptr;
    // Set by the first registrar request, so that the early suspend is sent at most once per
    // engine.
    bool registrarsHandedOut = false;
};
struct LmViewController_ {
    LmEngine_ engine;
    LmView_ view;
    bool hasView = false;
};

namespace {

constexpr UINT kFrame = WM_APP + 1;
constexpr UINT kScenario = WM_APP + 2;
constexpr wchar_t kViewClass[] = L"LockmereTestEngineView";

// Measures first, then converts. The length counts the terminator: "ab" measures 3, the string
// gets 2 characters, and the second call writes its closing zero over the string's own. Null,
// empty text and a failed measurement all give an empty string.
std::string utf8(const wchar_t* text) {
    if (!text)
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

BOOL CALLBACK findHostWindow(HWND window, LPARAM found) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is several style bits together, so all of them must be present; a window
    // with only a caption does not match. FALSE ends the enumeration at the first match.
    if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Looks only at the calling thread's windows, so it must run on the thread that created the
// shell's window; null when none matches.
HWND hostWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findHostWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void logWindow(HWND top) {
    RECT rect{};
    GetWindowRect(top, &rect);
    char line[128];
    std::snprintf(line, sizeof line, "window %ld,%ld %ldx%ld", rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top);
    testLog(line);
}

// SendMessageW returns after the window has handled the message, so whatever the shell logs in
// answer stands before the matching "sent" line. The close is posted for every scenario name, an
// empty one included, which lets the run end.
void playScenario(HWND top) {
    const std::string scenario = testSetting(L"LOCKMERE_TEST_SCENARIO");
    if (scenario == "power") {
        SendMessageW(top, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        testLog("sent resume");
        SendMessageW(top, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
        testLog("sent power status change");
        SendMessageW(top, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        testLog("sent suspend");
        SendMessageW(top, WM_FONTCHANGE, 0, 0);
        testLog("sent font change");
    }
    PostMessageW(top, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* controller = reinterpret_cast<LmViewController_*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kFrame && controller) {
        // Looked up per frame, since the view starts under HWND_MESSAGE and has the shell's window
        // as its root only after being reparented.
        HWND top = GetAncestor(window, GA_ROOT);
        testLog("frame");
        logWindow(top);
        if (auto callback = controller->engine.nextFrame) {
            // Cleared before the call, so the callback runs once and may itself set another one
            // without losing it.
            controller->engine.nextFrame = nullptr;
            callback(controller->engine.nextFrameData);
        }
        testLog(IsWindowVisible(top) ? "visible" : "hidden");
        PostMessageW(window, kScenario, 0, 0);
        return 0;
    }
    if (message == kScenario) {
        playScenario(GetAncestor(window, GA_ROOT));
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

extern "C" {

LmViewControllerRef LmViewControllerCreate(int width, int height, const LmEngineProperties* properties) {
    std::string arguments;
    for (int i = 0; i < properties->entryPointArgc; ++i)
        arguments += (i ? "|" : "") + std::string(properties->entryPointArgv[i]);
    testLog("project " + utf8(properties->assetsPath) + " " + utf8(properties->icuDataPath) + " " +
            utf8(properties->moduleLibraryPath));
    testLog("arguments " + std::to_string(properties->entryPointArgc) + " " + arguments);
    testLog("view " + std::to_string(width) + "x" + std::to_string(height));

    auto* controller = new LmViewController_;
    if (testSetting(L"LOCKMERE_TEST_NO_VIEW") == "1") {
        testLog("no view");
        return controller;
    }
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClass;
    RegisterClassW(&viewClass);
    controller->view.window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                              HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during CreateWindowExW find no controller yet, which viewProcedure allows for
    // by passing them on.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    controller->hasView = controller->view.window != nullptr;
    return controller;
}

void LmViewControllerDestroy(LmViewControllerRef controller) {
    testLog("engine shut down");
    if (controller->view.window) {
        // Detached before the window goes, so messages sent during its destruction no longer reach
        // the controller, which is deleted last.
        SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
        DestroyWindow(controller->view.window);
    }
    delete controller;
}

LmEngineRef LmViewControllerGetEngine(LmViewControllerRef controller) { return &controller->engine; }

LmViewRef LmViewControllerGetView(LmViewControllerRef controller) {
    return controller->hasView ? &controller->view : nullptr;
}

void LmViewControllerForceRedraw(LmViewControllerRef controller) {
    if (controller->view.window)
        PostMessageW(controller->view.window, kFrame, 0, 0);
}

bool LmViewControllerHandleTopLevelWindowProc(LmViewControllerRef, HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

HWND LmViewGetHWND(LmViewRef view) { return view->window; }

void LmEngineReloadSystemFonts(LmEngineRef) { testLog("fonts reloaded"); }

LmPluginRegistrarRef LmEngineGetPluginRegistrar(LmEngineRef engine, const char* pluginName) {
    if (!engine->registrarsHandedOut) {
        engine->registrarsHandedOut = true;
        if (testSetting(L"LOCKMERE_TEST_EARLY_SUSPEND") == "1") {
            if (HWND top = hostWindow()) {
                SendMessageW(top, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                testLog("sent early suspend");
            }
        }
    }
    testLog(std::string("registrar ") + pluginName);
    return new LmPluginRegistrar_{pluginName};
}

LmMessengerRef LmEngineGetMessenger(LmEngineRef engine) { return &engine->messenger; }

void LmEngineSetNextFrameCallback(LmEngineRef engine, void (*callback)(void*), void* userData) {
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

bool LmMessengerSend(LmMessengerRef, const char* channel, const uint8_t* message, size_t size) {
    std::string line = std::string("message ") + channel;
    // Exactly a space, two hex digits and the terminator: byte 0x07 becomes " 07".
    char hex[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", message[i]);
        line += hex;
    }
    testLog(line);
    return true;
}

UINT LmGetDpiForMonitor(HMONITOR) {
    const std::string dpi = testSetting(L"LOCKMERE_TEST_DPI");
    // Unset means 96, a scale of 1; "144" means 1.5. Text that does not start with a number makes
    // std::stoul throw.
    return dpi.empty() ? 96 : static_cast<UINT>(std::stoul(dpi));
}

void LmResyncOutputStreams(void) {}

}  // extern "C"

/*
 * Implements a native window tied to a C++ object. createWindow passes the object to the system,
 * windowProcedure stores it in the window's user data on WM_NCCREATE, and later messages are
 * routed through it to the virtual handleWindowMessage. Destruction can start from either side, by
 * destroyWindow or by WM_DESTROY, and both end in the same cleanup. A count of live objects,
 * shared by all windows and kept without locking, decides when the window class is unregistered.
 */
#include "Win32Window.h"

#include "engine/lockmere_engine.h"

#include <dwmapi.h>

namespace {

constexpr const wchar_t kWindowClassName[] = L"LOCKMERE_SHELL_WINDOW";
constexpr int kAppIconResource = 101;
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kImmersiveDarkMode = 20;

// Counts Win32Window objects, not native windows: an object without a window still keeps the class
// registered.
int liveWindows = 0;

// Whether the window class is registered; made on first use.
bool& classRegistered() {
    static bool registered = false;
    return registered;
}

// Drops the fraction: 101 at a scale of 1.25 is 126.25 and becomes 126.
int scaled(int value, double scale) { return static_cast<int>(value * scale); }

// Lets the system scale the non-client area (title bar, borders) with the DPI where it can;
// older systems lack the function.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using Function = BOOL(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would stop the program from loading on
    // systems without the function.
    if (auto enable =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() { ++liveWindows; }

Win32Window::~Win32Window() {
    // Must come before destroyWindow, which unregisters the class only when the count is already
    // 0.
    --liveWindows;
    destroyWindow();
}

bool Win32Window::createWindow(const std::wstring& title, const Point& origin, const Size& size) {
    // Lets the same object be created again: an earlier window and its content go first.
    destroyWindow();

    if (!classRegistered()) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconResource));
        // No background brush, so the system does not paint the client area before the hosted view
        // draws.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        RegisterClassW(&windowClass);
        classRegistered() = true;
    }

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is a scale of 1. At 144 DPI the scale is 1.5, so 480 by 800 at (100, 100) becomes 720
    // by 1200 at (150, 150).
    const double scale = LmGetDpiForMonitor(monitor) / 96.0;

    // The last argument, `this`, comes back as lpCreateParams in WM_NCCREATE, so window_ is
    // already set when this call returns.
    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled(origin.x, scale),
                                  scaled(origin.y, scale), scaled(size.width, scale), scaled(size.height, scale),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applySystemTitleBarTheme(window);
    return onWindowCreated();
}

// Returns ShowWindow's result, which tells whether the window was visible before, not whether the
// call succeeded.
bool Win32Window::showWindow() { return ShowWindow(window_, SW_SHOWNORMAL); }

void Win32Window::destroyWindow() {
    // Called even when there is no window, so overrides must tolerate repeated calls.
    onWindowDestroyed();
    if (window_) {
        // window_ is cleared first because DestroyWindow sends WM_DESTROY before it returns, and
        // that handler calls destroyWindow again; the nested call then finds nothing to destroy.
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
    if (liveWindows == 0 && classRegistered()) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        classRegistered() = false;
    }
}

void Win32Window::setChildContent(HWND content) {
    childContent_ = content;
    // Becoming a child makes the content's position relative to this window's client area, which
    // it then fills.
    SetParent(content, window_);
    const RECT frame = getClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(childContent_);
}

RECT Win32Window::getClientArea() const {
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

void Win32Window::applySystemTitleBarTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS read =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    // Without the setting, the title bar keeps its current look.
    if (read != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT Win32Window::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // The system is already destroying the window, so clearing the handle limits
            // destroyWindow to the cleanup.
            window_ = nullptr;
            destroyWindow();
            if (quitOnClose_)
                PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            // The suggested rectangle is already in pixels for the new DPI and must not be scaled
            // again. The resize leads to WM_SIZE, which fits the child.
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (childContent_) {
                const RECT frame = getClientArea();
                MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                           TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            // Keyboard input belongs to the hosted view, so it gets the focus back on activation.
            if (childContent_)
                SetFocus(childContent_);
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            applySystemTitleBarTheme(window);
            return 0;
        default:
            // window_ is null for messages that arrive after WM_DESTROY, such as WM_NCDESTROY; the
            // parameter still names the window.
            return DefWindowProcW(window_ ? window_ : window, message, wparam, lparam);
    }
}

bool Win32Window::onWindowCreated() { return true; }

void Win32Window::onWindowDestroyed() {}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The object is attached here, before the remaining creation messages. Anything that arrives
    // earlier finds no user data and gets the default handling below.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleWindowMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

#pragma once

#include <windows.h>

#include <string>

// A plain top-level window: registers its window class on first use, scales its origin and size
// by the DPI of the monitor it opens on, follows the system's light or dark title bar, keeps a
// hosted child window over its whole client area and, when asked, ends the message loop when
// it is destroyed. Subclasses add behaviour through the virtual operations.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, hidden, at `origin` with `size` (logical pixels). False when the
    // window or the subclass's content could not be made.
    bool createWindow(const std::wstring& title, const Point& origin, const Size& size);
    bool showWindow();
    // Destroys the window (keeping this object); unregisters the class once no window object
    // is alive any more.
    void destroyWindow();

    void setChildContent(HWND content);
    HWND getHandle() const { return window_; }
    void setQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }
    RECT getClientArea() const;

    static void applySystemTitleBarTheme(HWND window);

protected:
    virtual LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onWindowCreated();
    virtual void onWindowDestroyed();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND childContent_ = nullptr;
};

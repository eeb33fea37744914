/*
 * Stands in for a real window with plain public fields. The setters add their name to the log and
 * then change a field, and the state queries read the same fields, so a test can preset a state or
 * check the result. The coroutine methods finish without suspending.
 */
#pragma once

#include "app/platform/ui/WindowManager.h"

#include <QStringList>

#include <stdexcept>

namespace lockmere {

// Window manager for tests: keeps the window's state in fields and logs every call in order.
class FakeWindowManager final : public WindowManager {
    Q_OBJECT
public:
    QCoro::Task<void> ensureInitialized() override {
        log << "ensureInitialized";
        // The log entry comes before the throw, so a failed attempt is still visible to the test;
        // the exception reaches the caller when it awaits the task.
        if (failInitialization)
            throw std::runtime_error("window manager unavailable");
        co_return;
    }
    QCoro::Task<void> waitUntilReadyToShow() override {
        log << "waitUntilReadyToShow";
        co_return;
    }
    // Leaves no log entry, so a test that compares the whole log must not expect one.
    QCoro::Task<void> waitUntilPainted() override { co_return; }
    void setTitleBarStyleNormal() override { log << "setTitleBarStyleNormal"; }
    bool isFullScreen() const override { return fullScreen; }
    void leaveFullScreen() override {
        log << "leaveFullScreen";
        fullScreen = false;
    }
    bool isMaximized() const override { return maximized; }
    void unmaximize() override {
        log << "unmaximize";
        maximized = false;
    }
    bool isMinimized() const override { return minimized; }
    void restore() override {
        log << "restore";
        minimized = false;
    }
    void setSize(QSize value) override {
        log << "setSize";
        size = value;
    }
    void center() override {
        log << "center";
        centered = true;
    }
    void setMinimumSize(QSize value) override {
        log << "setMinimumSize";
        minimumSize = value;
    }
    void setTitle(const QString& value) override {
        log << "setTitle";
        title = value;
    }
    bool isVisible() const override { return visible; }
    void show() override {
        log << "show";
        visible = true;
        // Showing also ends the minimized state, without a "restore" entry in the log.
        minimized = false;
    }
    void hide() override {
        log << "hide";
        visible = false;
    }
    void focus() override {
        log << "focus";
        // Stays true until the test resets it; hide() and destroy() do not clear it.
        focused = true;
    }
    void setSkipTaskbar(bool skip) override {
        // The value is part of the entry, so the order of switching on and off can be checked.
        log << (skip ? "setSkipTaskbar(true)" : "setSkipTaskbar(false)");
        skipTaskbar = skip;
    }
    void setAlwaysOnTop(bool onTop) override {
        log << (onTop ? "setAlwaysOnTop(true)" : "setAlwaysOnTop(false)");
        alwaysOnTop = onTop;
    }
    void setPreventClose(bool prevent) override {
        // Only the name is logged; the value is read from preventClose.
        log << "setPreventClose";
        preventClose = prevent;
    }
    QCoro::Task<void> destroy() override {
        log << "destroy";
        destroyed = true;
        visible = false;
        co_return;
    }

    // The user presses the window's close button.
    void pressCloseButton() {
        // With preventClose set, the window stays visible and whoever handles closeRequested
        // decides what follows. Otherwise it is just hidden: no signal goes out and destroyed
        // stays false.
        if (preventClose)
            emit closeRequested();
        else
            visible = false;
    }

    QStringList log;
    bool failInitialization = false;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    bool visible = false;
    bool focused = false;
    bool centered = false;
    bool skipTaskbar = false;
    bool alwaysOnTop = false;
    bool preventClose = false;
    bool destroyed = false;
    QSize size;
    QSize minimumSize;
    QString title;
};

}  // namespace lockmere

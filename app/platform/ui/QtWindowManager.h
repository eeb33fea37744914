/*
 * Drives a QWidget that it does not own and watches it through an event filter. The filter notes
 * the first paint, which waitUntilPainted() polls for, and turns a close into closeRequested()
 * while closing is prevented. destroy() hides the widget and then runs the callback.
 */
#pragma once

#include "app/platform/ui/WindowManager.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lockmere {

// The window manager over the program's top-level QWidget.
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    // `onDestroyed` ends the program after destroy(); by default it quits the event loop.
    explicit QtWindowManager(QWidget* window, std::function<void()> onDestroyed = {}, QObject* parent = nullptr);

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    QCoro::Task<void> waitUntilPainted() override;
    void setTitleBarStyleNormal() override;
    bool isFullScreen() const override;
    void leaveFullScreen() override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;
    void setSize(QSize size) override;
    void center() override;
    void setMinimumSize(QSize size) override;
    void setTitle(const QString& title) override;
    bool isVisible() const override;
    void show() override;
    void hide() override;
    void focus() override;
    void setSkipTaskbar(bool skip) override;
    void setAlwaysOnTop(bool onTop) override;
    void setPreventClose(bool prevent) override;
    QCoro::Task<void> destroy() override;

    bool skipsTaskbar() const { return skipTaskbar_; }
    // Reads the native window's flags, so it is false until that window exists.
    bool isAlwaysOnTop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Becomes null when the widget is deleted elsewhere, so the methods test it before use.
    QPointer<QWidget> window_;
    std::function<void()> onDestroyed_;
    bool preventClose_ = false;
    // Set by destroy() so that a close event arriving afterwards is no longer held back by
    // `preventClose_`.
    bool destroying_ = false;
    bool skipTaskbar_ = false;
    bool painted_ = false;  // the window has painted a frame
};

}  // namespace lockmere

#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// The program's main window as the desktop shell code drives it.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
    // Resumes once the shown window has painted its first frame (at once when it is hidden or
    // has painted one): desktop calls that may block for a while (a session bus being started)
    // come after it, so that the window is not mapped empty in the meantime.
    virtual QCoro::Task<void> waitUntilPainted() = 0;

    // A normal title bar with its window buttons.
    virtual void setTitleBarStyleNormal() = 0;

    virtual bool isFullScreen() const = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;

    virtual void setSize(QSize size) = 0;
    virtual void center() = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setTitle(const QString& title) = 0;

    virtual bool isVisible() const = 0;
    // Shows the window (un-minimised) and activates it.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;

    // While on, the window's close button only raises closeRequested().
    virtual void setPreventClose(bool prevent) = 0;

    // Destroys the window; the program ends with it.
    virtual QCoro::Task<void> destroy() = 0;

signals:
    void closeRequested();
};

}  // namespace lockmere

#pragma once

#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/time/Timers.h"
#include "app/platform/ui/TrayManager.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace lockmere {

class Completion;

class SuspendForwarder;
class WindowManager;

// The program lives in the system tray: closing the window hides it, the tray icon brings it
// back, only the tray menu's "Beenden" ends the program. Also runs the lock callback (the
// start-up sets it to `lockAll`) when the machine is about to suspend: on the suspend forwarder's
// announcement, or on the power channel's "suspend" from the native shell program.
//
// Without a tray host there would be no way back to a hidden window: the window is then always
// shown at start and its close button ends the program.
class TrayWindowController : public QObject {
    Q_OBJECT
public:
    // The environment's one controller, over its window and tray services (made on first use).
    static TrayWindowController& instance();
    // That controller once instance() has made it, else nullptr.
    static TrayWindowController* current();

    // `timers` times the always-on-top pulse of a restored window.
    TrayWindowController(WindowManager& window, TrayManager& tray,
                         ChannelMessenger& messenger = ChannelMessenger::instance(), QObject* parent = nullptr,
                         Timers& timers = Timers::system());
    ~TrayWindowController() override;

    // Sets the window up once (size, minimum size, title, start hidden or shown), the tray icon
    // and the power channel handler. Does nothing once it has completed. The power handler is
    // installed first and stays installed whatever fails after it; a failing tray set-up is
    // logged and leaves the program without tray (see above) instead of failing.
    QCoro::Task<void> initDesktopWindow();

    // Run on suspend. Independent of initDesktopWindow's outcome.
    void setLockCallback(std::function<void()> callback);
    // Runs the lock callback whenever `forwarder` announces a suspend, before its delay lock ends.
    void lockOnSuspend(SuspendForwarder& forwarder);

    bool isInitialised() const { return initialised_; }
    bool isQuitting() const { return quitting_; }
    bool hasTray() const { return hasTray_; }

    QCoro::Task<bool> loadStartMinimized();
    QCoro::Task<void> applyWindowOptions(std::function<void()> callback);
    void showInitialWindow(bool startMinimized);
    void onWindowCloseRequested();
    QCoro::Task<void> initTray();
    void onTrayEvent(TrayEvent event, const QString& itemKey);
    QCoro::Task<void> restoreWindow();
    QCoro::Task<void> quitApplication();
    void onPowerMessage(const QString& message);
    void onSuspend();

    static QString trayIconPath();

private:
    WindowManager& window_;
    TrayManager& tray_;
    TextMessageChannel powerChannel_;
    std::function<void()> lockCallback_;
    QMetaObject::Connection closeConnection_;
    QMetaObject::Connection trayConnection_;
    bool initialised_ = false;
    bool initialising_ = false;
    bool quitting_ = false;
    bool hasTray_ = false;
    std::unique_ptr<Timer> onTopPulse_;
    std::shared_ptr<Completion> onTopPulseEnded_;  // what restores wait for; one per running pulse
};

}  // namespace lockmere

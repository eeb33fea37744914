/*
 * Drives the main window and tray icon through start-up, hiding, restoring and quitting, and
 * passes suspend notices to the lock callback. initDesktopWindow awaits the set-up steps in a
 * fixed order; after that, close requests and tray events start the restore and quit coroutines
 * detached. hasTray_ is the shared switch: while it is true a close request hides the window,
 * otherwise it ends the program. Coroutines hold a QPointer to the controller, because it may be
 * destroyed while they are suspended.
 */
#include "app/shell/window/TrayWindowController.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/vault/Completion.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/platform/power/PowerChannel.h"
#include "app/platform/power/SuspendForwarder.h"
#include "app/platform/ui/PlatformUi.h"
#include "app/platform/ui/WindowManager.h"
#include "app/shell/ShellLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <chrono>

namespace lockmere {

namespace {

const QString kStartMinimizedKey = QStringLiteral("desktop_start_minimized_to_tray");
const QString kTitle = QStringLiteral("Lockmere");
const QString kToolTip = QStringLiteral("Lockmere — Passwort-Manager");
const QString kShowKey = QStringLiteral("show");
const QString kQuitKey = QStringLiteral("quit");
constexpr QSize kWindowSize(480, 720);
constexpr QSize kMinimumSize(380, 560);
// Long enough to lift a restored window above the others, short enough not to keep it pinned
// there.
constexpr auto kOnTopPulse = std::chrono::milliseconds(100);

QList<TrayMenuItem> trayMenu() {
    QList<TrayMenuItem> items;
    items.append(TrayMenuItem{kShowKey, QStringLiteral("Öffnen")});
    items.append(TrayMenuItem::separator());
    items.append(TrayMenuItem{kQuitKey, QStringLiteral("Beenden")});
    return items;
}

}  // namespace

namespace {

// The environment's controller, made with this part: the messenger it uses is a part made
// before it, so it goes after it.
struct ControllerSlot {
    std::unique_ptr<TrayWindowController> controller =
        std::make_unique<TrayWindowController>(PlatformUi::windowManager(), PlatformUi::trayManager());
};

// The controller once instance() has made it.
struct MadeController {
    // Kept apart from ControllerSlot so that current() can look for a controller without creating
    // one.
    TrayWindowController* controller = nullptr;
};

}  // namespace

TrayWindowController& TrayWindowController::instance() {
    Environment& environment = Environment::current();
    auto& made = environment.part<MadeController>();
    // Asking for ControllerSlot builds the controller, so this happens on the first call only;
    // later calls use the stored pointer.
    if (!made.controller)
        made.controller = environment.part<ControllerSlot>().controller.get();
    return *made.controller;
}

TrayWindowController* TrayWindowController::current() {
    return Environment::current().part<MadeController>().controller;
}

TrayWindowController::TrayWindowController(WindowManager& window, TrayManager& tray, ChannelMessenger& messenger,
                                           QObject* parent, Timers& timers)
    : QObject(parent),
      window_(window),
      tray_(tray),
      powerChannel_(kPowerChannelName, messenger),
      onTopPulse_(timers.create([this] {
          // Completing wakes the restores that wait for this pulse. Before the first restore there
          // is no completion to signal.
          if (onTopPulseEnded_)
              onTopPulseEnded_->complete();
      })) {}

TrayWindowController::~TrayWindowController() {
    if (initialised_ || initialising_)
        powerChannel_.setMessageHandler({});
    // A restore still waiting for its pulse resumes, finds the controller gone and ends.
    if (onTopPulseEnded_)
        onTopPulseEnded_->complete();
}

void TrayWindowController::setLockCallback(std::function<void()> callback) { lockCallback_ = std::move(callback); }

void TrayWindowController::lockOnSuspend(SuspendForwarder& forwarder) {
    // Direct: the vaults are locked before the forwarder lets the machine sleep.
    connect(&forwarder, &SuspendForwarder::suspending, this, &TrayWindowController::onSuspend,
            static_cast<Qt::ConnectionType>(Qt::UniqueConnection | Qt::DirectConnection));
}

QString TrayWindowController::trayIconPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/icons/app_icon.ico");
}

QCoro::Task<void> TrayWindowController::initDesktopWindow() {
    // Testing initialising_ as well turns away a second call that arrives while the first is
    // suspended in one of its awaits.
    if (initialised_ || initialising_)
        co_return;
    initialising_ = true;
    QPointer<TrayWindowController> self(this);
    // First, so that a failing window or tray set-up cannot leave suspend without a lock.
    powerChannel_.setMessageHandler([this](const QString& message) { onPowerMessage(message); });
    try {
        co_await window_.ensureInitialized();
        bool startMinimized = co_await loadStartMinimized();
        if (!self)
            co_return;
        // A first answer, needed before the window is shown or hidden; initTray settles the final
        // value once the icon has been set up.
        hasTray_ = tray_.isAvailable();
        if (startMinimized && !hasTray_) {
            qWarning() << "[Tray] no system tray: starting with the window shown";
            startMinimized = false;
        }
        co_await applyWindowOptions([this, startMinimized] { showInitialWindow(startMinimized); });
        if (!self)
            co_return;
        // A retry after a later step failed passes here again. The unique connection keeps one
        // close request from being handled twice.
        closeConnection_ = connect(&window_, &WindowManager::closeRequested, this,
                                   &TrayWindowController::onWindowCloseRequested, Qt::UniqueConnection);
        // Closing is held back only after the handler is connected, so a held-back request has
        // someone to act on it.
        window_.setPreventClose(true);
        // The first frame before the tray: asking for the tray (and next the bridge for the
        // keyring) may start a session bus, which takes about a second.
        co_await window_.waitUntilPainted();
        if (!self)
            co_return;
        co_await initTray();
    } catch (...) {
        // Clearing the flag lets a later call try again; the exception still goes to the caller.
        if (self)
            initialising_ = false;
        throw;
    }
    if (!self)
        co_return;
    initialising_ = false;
    initialised_ = true;
}

QCoro::Task<bool> TrayWindowController::loadStartMinimized() {
    try {
        // An unset preference counts as false, as does one that cannot be read, so in doubt the
        // window starts visible.
        co_return Platform::preferences().boolean(kStartMinimizedKey).value_or(false);
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("[Tray] reading the start-minimised preference"), e);
        co_return false;
    }
}

// Puts the window into its normal state and geometry, then runs the callback that shows or hides
// it. With the callback last, the window is first shown at its final size and place.
QCoro::Task<void> TrayWindowController::applyWindowOptions(std::function<void()> callback) {
    co_await window_.waitUntilReadyToShow();
    window_.setTitleBarStyleNormal();
    // Full screen, maximised and minimised are left before the resize, so that the size applies to
    // a normal window.
    if (window_.isFullScreen())
        window_.leaveFullScreen();
    if (window_.isMaximized())
        window_.unmaximize();
    if (window_.isMinimized())
        window_.restore();
    window_.setSize(kWindowSize);
    // Centred after the resize, since the position depends on the size: on a screen 1920 wide, a
    // width of 480 leaves 720 on either side.
    window_.center();
    window_.setMinimumSize(kMinimumSize);
    window_.setTitle(kTitle);
    if (callback)
        callback();
}

void TrayWindowController::showInitialWindow(bool startMinimized) {
    if (startMinimized) {
        window_.hide();
        // A hidden window also gives up its taskbar entry; restoreWindow undoes both.
        window_.setSkipTaskbar(true);
    } else {
        window_.show();
        window_.focus();
    }
}

void TrayWindowController::onWindowCloseRequested() {
    // quitApplication is already taking the tray and window down, so a further request must
    // neither hide the window nor start a second quit.
    if (quitting_)
        return;
    if (!hasTray_) {
        // Hidden without a tray icon, the window could never be brought back.
        runDetached(quitApplication(), QStringLiteral("[Tray] quit"));
        return;
    }
    window_.hide();
    window_.setSkipTaskbar(true);
}

QCoro::Task<void> TrayWindowController::initTray() {
    QPointer<TrayWindowController> self(this);
    try {
        // Thrown to reach the handler below, so that a missing tray and a failing one end in the
        // same fallback.
        if (!tray_.isAvailable())
            throw std::runtime_error("no system tray");
        co_await tray_.setIcon(trayIconPath());
        co_await tray_.setToolTip(kToolTip);
        co_await tray_.setContextMenu(trayMenu());
        if (!self)
            co_return;
        // Drops the connection of an earlier run, which would otherwise deliver each tray event
        // twice. On the first run the handle is empty and this does nothing.
        disconnect(trayConnection_);
        trayConnection_ = connect(&tray_, &TrayManager::trayEvent, this, &TrayWindowController::onTrayEvent);
        hasTray_ = true;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        logFailure(lcShell(), QStringLiteral("[Tray] tray icon (closing the window ends the program)"), e);
        // From here on a close request quits instead of hiding the window.
        hasTray_ = false;
        // A window started hidden has no way back without the tray.
        if (!window_.isVisible()) {
            window_.setSkipTaskbar(false);
            window_.show();
            window_.focus();
        }
    }
}

// Acts on the press and ignores the release, so one click triggers one action. Menu entries are
// told apart by the keys given in trayMenu; an unknown key does nothing.
void TrayWindowController::onTrayEvent(TrayEvent event, const QString& itemKey) {
    switch (event) {
        case TrayEvent::leftMouseDown:
            runDetached(restoreWindow(), QStringLiteral("[Tray] restore"));
            break;
        case TrayEvent::rightMouseDown:
            runDetached(tray_.popUpContextMenu(), QStringLiteral("[Tray] menu"));
            break;
        case TrayEvent::menuItemClick:
            if (itemKey == kShowKey)
                runDetached(restoreWindow(), QStringLiteral("[Tray] restore"));
            else if (itemKey == kQuitKey)
                runDetached(quitApplication(), QStringLiteral("[Tray] quit"));
            break;
        case TrayEvent::leftMouseUp:
        case TrayEvent::rightMouseUp:
            break;
    }
}

// Brings the window back and holds it above the others for a moment. With a restore at 0 ms and
// another at 60 ms, both wait on the same completion, the timer starts anew, and the pin is
// released at about 160 ms rather than at 100 ms in the middle of the second restore.
QCoro::Task<void> TrayWindowController::restoreWindow() {
    QPointer<TrayWindowController> self(this);
    window_.show();
    window_.setSkipTaskbar(false);
    window_.setAlwaysOnTop(true);
    window_.focus();
    // Restores during a running pulse extend it and end with it.
    if (!onTopPulseEnded_ || onTopPulseEnded_->isDone())
        onTopPulseEnded_ = std::make_shared<Completion>();
    // The local copy keeps the completion alive while this coroutine waits, even if the controller
    // and its member are gone by then.
    const std::shared_ptr<Completion> ended = onTopPulseEnded_;
    onTopPulse_->start(kOnTopPulse);
    co_await *ended;
    if (self)
        window_.setAlwaysOnTop(false);
}

QCoro::Task<void> TrayWindowController::quitApplication() {
    QPointer<TrayWindowController> self(this);
    // Set before the first await, so that close requests arriving during the teardown are ignored.
    quitting_ = true;
    // No tray click may start a restore while the tray and window are being destroyed.
    disconnect(trayConnection_);
    co_await tray_.destroy();
    if (!self)
        co_return;
    co_await window_.destroy();
}

void TrayWindowController::onPowerMessage(const QString& message) {
    // Other messages on the channel are ignored.
    if (message == kSuspendMessage)
        onSuspend();
}

// Both suspend sources end here, so the callback may run twice for one suspend if both report it.
// Without a callback nothing happens.
void TrayWindowController::onSuspend() {
    if (lockCallback_)
        lockCallback_();
}

}  // namespace lockmere

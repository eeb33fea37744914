#include "app/platform/ui/QtWindowManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <qcorotimer.h>

#include <chrono>

namespace lockmere {

QtWindowManager::QtWindowManager(QWidget* window, std::function<void()> onDestroyed, QObject* parent)
    : WindowManager(parent), window_(window), onDestroyed_(std::move(onDestroyed)) {
    if (!onDestroyed_)
        onDestroyed_ = [] { QCoreApplication::quit(); };
    // The program ends through destroy() only: with the main window in the tray, closing some
    // other window must not count as closing the last one.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (window_)
        window_->installEventFilter(this);
}

QCoro::Task<void> QtWindowManager::ensureInitialized() { co_return; }

// A QWidget can be shown as soon as it exists.
QCoro::Task<void> QtWindowManager::waitUntilReadyToShow() { co_return; }

QCoro::Task<void> QtWindowManager::waitUntilPainted() {
    // The window system reports the mapped window, then the toolkit paints and flushes it: a few
    // turns of the event loop. Checked from timers, so that the caller resumes from the event
    // loop after the flush; a window that never paints holds nobody for long.
    using namespace std::chrono_literals;
    QPointer<QtWindowManager> self(this);
    for (auto waited = 0ms; waited < 500ms; waited += 5ms) {
        if (!self || !window_ || painted_ || !window_->isVisible() || window_->testAttribute(Qt::WA_DontShowOnScreen))
            co_return;
        co_await QCoro::sleepFor(5ms);
    }
}

void QtWindowManager::setTitleBarStyleNormal() {
    // Changing the flags of a shown widget hides it; only touch them when they differ.
    if (window_ && (window_->windowFlags() & Qt::FramelessWindowHint))
        window_->setWindowFlag(Qt::FramelessWindowHint, false);
}

bool QtWindowManager::isFullScreen() const { return window_ && window_->isFullScreen(); }

void QtWindowManager::leaveFullScreen() {
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
}

bool QtWindowManager::isMaximized() const { return window_ && window_->isMaximized(); }

void QtWindowManager::unmaximize() {
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
}

bool QtWindowManager::isMinimized() const { return window_ && window_->isMinimized(); }

void QtWindowManager::restore() {
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::setSize(QSize size) {
    if (window_)
        window_->resize(size);
}

void QtWindowManager::center() {
    if (!window_)
        return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

void QtWindowManager::setMinimumSize(QSize size) {
    if (window_)
        window_->setMinimumSize(size);
}

void QtWindowManager::setTitle(const QString& title) {
    if (window_)
        window_->setWindowTitle(title);
}

bool QtWindowManager::isVisible() const { return window_ && window_->isVisible(); }

void QtWindowManager::show() {
    if (!window_)
        return;
    // A minimised window stays minimised when merely shown.
    if (window_->isMinimized())
        restore();
    window_->show();
    window_->activateWindow();
}

void QtWindowManager::hide() {
    if (window_)
        window_->hide();
}

void QtWindowManager::focus() {
    if (!window_)
        return;
    window_->raise();
    window_->activateWindow();
}

// A hidden top-level window has no taskbar entry, and the window is only taken off the taskbar
// while it is hidden; Qt has no portable switch for a shown window, so the wish is recorded.
void QtWindowManager::setSkipTaskbar(bool skip) { skipTaskbar_ = skip; }

void QtWindowManager::setAlwaysOnTop(bool onTop) {
    // Set on the native window: QWidget::setWindowFlag would re-create the window, hiding it
    // for a moment, which the lifecycle would take for the user hiding the program.
    if (!window_)
        return;
    if (QWindow* handle = window_->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

bool QtWindowManager::isAlwaysOnTop() const {
    QWindow* handle = window_ ? window_->windowHandle() : nullptr;
    return handle && (handle->flags() & Qt::WindowStaysOnTopHint);
}

void QtWindowManager::setPreventClose(bool prevent) { preventClose_ = prevent; }

QCoro::Task<void> QtWindowManager::destroy() {
    destroying_ = true;
    if (window_)
        window_->hide();
    if (onDestroyed_)
        onDestroyed_();
    co_return;
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint)
        painted_ = true;
    if (watched == window_ && event->type() == QEvent::Close && preventClose_ && !destroying_) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return WindowManager::eventFilter(watched, event);
}

}  // namespace lockmere

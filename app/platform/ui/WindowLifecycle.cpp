#include "app/platform/ui/WindowLifecycle.h"

#include <QEvent>
#include <QGuiApplication>

namespace lockmere {

WindowLifecycle::WindowLifecycle(QWidget* window, QObject* parent)
    : AppLifecycle(parent),
      window_(window),
      state_(stateFor(window && window->isVisible(), window && window->isMinimized(),
                      QGuiApplication::applicationState())) {
    if (window_)
        window_->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this] { update(window_ && window_->isVisible()); });
}

AppLifecycleState WindowLifecycle::stateFor(bool shown, bool minimized, Qt::ApplicationState applicationState) {
    if (!shown || minimized)
        return AppLifecycleState::hidden;
    switch (applicationState) {
        case Qt::ApplicationActive:
            return AppLifecycleState::resumed;
        case Qt::ApplicationInactive:
            return AppLifecycleState::inactive;
        case Qt::ApplicationHidden:
            return AppLifecycleState::hidden;
        case Qt::ApplicationSuspended:
            return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

bool WindowLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The program's own show and hide tell the visibility by their type. Spontaneous ones
        // come from the window system (unmapping on minimise or on another workspace) while the
        // widget still counts as visible; minimising is seen through the window state.
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
                update(event->spontaneous() ? window_->isVisible() : event->type() == QEvent::Show);
                break;
            case QEvent::WindowStateChange:
                update(window_->isVisible());
                break;
            default:
                break;
        }
    }
    return AppLifecycle::eventFilter(watched, event);
}

void WindowLifecycle::update(bool shown) {
    const AppLifecycleState next =
        stateFor(shown, window_ && window_->isMinimized(), QGuiApplication::applicationState());
    if (next == state_)
        return;
    state_ = next;
    emit stateChanged(state_);
}

}  // namespace lockmere

#pragma once

#include "app/platform/lifecycle/AppLifecycle.h"

#include <QPointer>
#include <QWidget>

namespace lockmere {

// The application lifecycle on the desktop, where Qt reports only active and inactive: the
// program counts as `hidden` while its main window is hidden or minimised.
class WindowLifecycle final : public AppLifecycle {
    Q_OBJECT
public:
    explicit WindowLifecycle(QWidget* window, QObject* parent = nullptr);

    AppLifecycleState state() const override { return state_; }

    static AppLifecycleState stateFor(bool shown, bool minimized, Qt::ApplicationState applicationState);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(bool shown);

    QPointer<QWidget> window_;
    AppLifecycleState state_;
};

}  // namespace lockmere

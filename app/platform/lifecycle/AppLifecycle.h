#pragma once

#include <QObject>

namespace lockmere {

// The application's lifecycle as the screens see it. On the desktop: `resumed` while the main
// window is shown and has the focus, `inactive` while it is shown without the focus, `hidden`
// while it is hidden (closed to the tray) or minimised. `paused` and `detached` come only from
// platforms that suspend or detach the application.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AppLifecycleState state() const = 0;

    // The current environment's source (`Environment::lifecycle`); a fixed `resumed` source
    // until one is installed.
    static AppLifecycle& current();

signals:
    // Emitted once per change, with the new state.
    void stateChanged(lockmere::AppLifecycleState state);
};

const char* lifecycleStateName(AppLifecycleState state);

}  // namespace lockmere

Q_DECLARE_METATYPE(lockmere::AppLifecycleState)

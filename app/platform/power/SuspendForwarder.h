#pragma once

#include "app/platform/power/LoginManager.h"

#include <QObject>

#include <memory>

namespace lockmere {

// Announces the login manager's "about to sleep" as `suspending`, within the process (the native
// shell program on Windows sends the message "suspend" on the power channel instead). A
// sleep-delay lock is held while awake and released only after the receivers have run (they lock
// the vaults synchronously), so the lock happens before the machine sleeps. Without a login
// manager it logs once and does nothing.
class SuspendForwarder : public QObject {
    Q_OBJECT
public:
    explicit SuspendForwarder(std::shared_ptr<LoginManager> manager, QObject* parent = nullptr);

    // Starts listening and asks for the first delay lock. Never fails; problems are logged.
    void start();

    bool holdsInhibitor() const { return inhibitor_ != nullptr; }
    // A delay lock was asked for and is neither granted nor refused yet.
    bool isRequesting() const { return requesting_; }

    // The forwarder of the running system (logind on the system bus), started at the first call
    // and kept for the rest of the process. Safe to call when there is no system bus.
    static SuspendForwarder& startForSystem();

signals:
    // The machine is about to sleep. Emitted before the delay lock is released.
    void suspending();

private:
    void onPrepareForSleep(bool start);
    void takeInhibitor();

    std::shared_ptr<LoginManager> manager_;
    std::unique_ptr<SleepInhibitor> inhibitor_;
    bool started_ = false;
    bool sleeping_ = false;
    bool requesting_ = false;
};

}  // namespace lockmere

#pragma once

#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/power/LoginManager.h"

#include <QObject>

#include <memory>

namespace lockmere {

// Turns the login manager's sleep announcement into the text "suspend" on the power channel,
// the same message the native shell program sends on Windows, so the application has one
// receiving path. A sleep-delay lock is held while awake and released only after the message
// was handled (the handler locks the vaults synchronously), so the lock happens before the
// machine sleeps. Without a login manager it logs once and does nothing.
class SuspendForwarder : public QObject {
    Q_OBJECT
public:
    explicit SuspendForwarder(std::shared_ptr<LoginManager> manager,
                              ChannelMessenger& messenger = ChannelMessenger::instance(), QObject* parent = nullptr);

    // Starts listening and takes the first delay lock. Never fails; problems are logged.
    QCoro::Task<void> start();

    bool holdsInhibitor() const { return inhibitor_ != nullptr; }

    // Starts forwarding for the running system (logind on the system bus) for the rest of the
    // process. Safe to call when there is no system bus.
    static void startForSystem();

private:
    void onPrepareForSleep(bool start);
    QCoro::Task<void> takeInhibitor();

    std::shared_ptr<LoginManager> manager_;
    ChannelMessenger& messenger_;
    std::unique_ptr<SleepInhibitor> inhibitor_;
    bool started_ = false;
    bool sleeping_ = false;
    bool requesting_ = false;
};

}  // namespace lockmere

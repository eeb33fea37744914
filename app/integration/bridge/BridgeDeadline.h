#pragma once

#include "app/platform/time/Timers.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace lockmere {

// A countdown that belongs to one socket: made as the socket's child, it goes with the socket,
// so it is never destroyed while it fires (the socket goes later, through the event loop).
class BridgeDeadline : public QObject {
    Q_OBJECT
public:
    BridgeDeadline(QObject* owner, Timers& timers, std::function<void()> onExpiry);
    ~BridgeDeadline() override;

    void start(std::chrono::milliseconds interval) { timer_->start(interval); }
    void stop() { timer_->stop(); }

private:
    std::unique_ptr<Timer> timer_;
};

}  // namespace lockmere

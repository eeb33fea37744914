#pragma once

#include <QDateTime>

namespace lockmere {

// The program's wall clock in milliseconds since the epoch: the current environment's
// (`Environment::clock`, which tests replace to step time: lockouts, proof expiry, review-prompt
// thresholds), else the system's; timers still use real time.
class Clock {
public:
    static qint64 nowMs();
    static QDateTime now() { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
};

}  // namespace lockmere

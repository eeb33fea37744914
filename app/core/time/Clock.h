#pragma once

#include <QDateTime>

#include <functional>

namespace lockmere {

// The program's wall clock in milliseconds since the epoch. Tests replace it to step time
// (lockouts, proof expiry, review-prompt thresholds); timers still use real time.
class Clock {
public:
    static qint64 nowMs();
    static QDateTime now() { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Installs a fake clock; an empty function restores the system clock.
    static void setForTesting(std::function<qint64()> source);
};

}  // namespace lockmere

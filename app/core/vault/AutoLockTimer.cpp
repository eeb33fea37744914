#include "app/core/vault/AutoLockTimer.h"

#include <algorithm>
#include <limits>

namespace lockmere {

AutoLockTimer::AutoLockTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &AutoLockTimer::arm);
}

void AutoLockTimer::start(qint64 intervalMs) {
    stop();
    if (intervalMs <= 0)
        return;
    intervalMs_ = intervalMs;
    deadline_.setRemainingTime(intervalMs, Qt::PreciseTimer);
    active_ = true;
    arm();
}

void AutoLockTimer::stop() {
    timer_.stop();
    active_ = false;
    intervalMs_ = 0;
}

qint64 AutoLockTimer::remainingMs() const { return active_ ? std::max<qint64>(deadline_.remainingTime(), 0) : 0; }

void AutoLockTimer::arm() {
    if (!active_)
        return;
    const qint64 remaining = deadline_.remainingTime();
    if (remaining <= 0) {
        active_ = false;
        emit expired();
        return;
    }
    timer_.start(static_cast<int>(std::min<qint64>(remaining, std::numeric_limits<int>::max())));
}

}  // namespace lockmere

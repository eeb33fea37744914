/*
 * Emits expired once after a 64-bit number of milliseconds by running a timer in stretches. start
 * sets the length and begins the first stretch, and each timer run ends in runNextStretch, which
 * starts the next or emits.
 */
#include "app/core/vault/AutoLockTimer.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace lockmere {

AutoLockTimer::AutoLockTimer(QObject* parent, Timers& timers) : QObject(parent) { useTimers(timers); }

AutoLockTimer::~AutoLockTimer() = default;

void AutoLockTimer::useTimers(Timers& timers) {
    stop();
    timer_ = timers.create([this] { runNextStretch(); });
}

void AutoLockTimer::start(qint64 intervalMs) {
    stop();
    if (intervalMs <= 0)
        return;
    intervalMs_ = intervalMs;
    leftAfterStretch_ = intervalMs;
    active_ = true;
    runNextStretch();
}

void AutoLockTimer::stop() {
    // Null while the constructor runs, as useTimers stops before it creates the first timer.
    if (timer_)
        timer_->stop();
    active_ = false;
    intervalMs_ = 0;
    leftAfterStretch_ = 0;
}

qint64 AutoLockTimer::remainingMs() const {
    return active_ ? leftAfterStretch_ + static_cast<qint64>(timer_->remaining().count()) : 0;
}

void AutoLockTimer::runNextStretch() {
    if (!active_)
        return;
    if (leftAfterStretch_ <= 0) {
        // Cleared before the signal, so that a slot can call start again.
        active_ = false;
        emit expired();
        return;
    }
    // For 3,000,000,000 ms the first stretch is 2,147,483,647 and the second 852,516,353; the call
    // after that finds 0 left and emits.
    const qint64 stretch = std::min<qint64>(leftAfterStretch_, std::numeric_limits<int>::max());
    leftAfterStretch_ -= stretch;
    timer_->start(std::chrono::milliseconds(stretch));
}

}  // namespace lockmere

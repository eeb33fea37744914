/*
 * Implements the timer interface on QTimer, which fires from the event loop of its thread.
 */
#include "app/platform/time/Timers.h"

#include <QTimer>

#include <algorithm>

namespace lockmere {

namespace {

class SystemTimer final : public Timer {
public:
    SystemTimer(std::function<void()> onTimeout, bool repeating) {
        timer_.setSingleShot(!repeating);
        // Debounces and countdowns are short; a coarse timer may run late by 5 %.
        timer_.setTimerType(Qt::PreciseTimer);
        // The connection owns the callback and ends with timer_, so destroying this object stops
        // further calls.
        QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
    }
    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    std::chrono::milliseconds remaining() const override {
        // QTimer reports a negative time when inactive; callers get zero instead, as they do for
        // an overdue timer.
        return timer_.isActive() ? std::max(timer_.remainingTimeAsDuration(), std::chrono::milliseconds(0))
                                 : std::chrono::milliseconds(0);
    }

private:
    QTimer timer_;
};

class SystemTimers final : public Timers {
public:
    std::unique_ptr<Timer> create(std::function<void()> onTimeout, bool repeating) override {
        return std::make_unique<SystemTimer>(std::move(onTimeout), repeating);
    }
};

}  // namespace

Timers& Timers::system() {
    // Built at the first call and static, so the returned reference stays valid for callers that
    // keep it.
    static SystemTimers timers;
    return timers;
}

}  // namespace lockmere

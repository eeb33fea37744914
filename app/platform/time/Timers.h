#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace lockmere {

// A timer owned through `Timers`. Features take their timers from a `Timers` they are given
// (the system one by default), so tests can run them by stepping a manual clock instead of
// waiting for real time.
class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts the countdown; a running timer starts over.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Time left until it runs out; zero when stopped.
    virtual std::chrono::milliseconds remaining() const = 0;
};

class Timers {
public:
    virtual ~Timers() = default;
    // A stopped timer that calls `onTimeout` on the event-loop thread when its time has run out:
    // once per start, or every interval with `repeating`. The callback may stop or restart the
    // timer but must not destroy it.
    virtual std::unique_ptr<Timer> create(std::function<void()> onTimeout, bool repeating = false) = 0;

    // Real time, on the event loop.
    static Timers& system();
};

}  // namespace lockmere

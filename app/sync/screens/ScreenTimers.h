#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace lockmere {

// One armed one-shot timer; destroying it cancels it.
class ScreenTimer {
public:
    virtual ~ScreenTimer() = default;
    virtual bool isActive() const = 0;
};

// The one-shot timers of the sync screens (the automatic retry, the 60 s limit of a manual
// sync). Tests hand in timers they advance themselves instead of waiting.
class ScreenTimers {
public:
    virtual ~ScreenTimers() = default;
    // Runs `fire` once after `delay` on the event loop, unless the returned timer is gone by then.
    virtual std::unique_ptr<ScreenTimer> start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;

    // Qt's timers.
    static std::shared_ptr<ScreenTimers> system();
};

}  // namespace lockmere

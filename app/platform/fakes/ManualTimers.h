#pragma once

#include "app/platform/time/Timers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lockmere {

// Timers for tests that run on a manual clock: nothing fires until `advance` steps the clock,
// and then every timer that falls due fires in the order of its due time (equal times in the
// order they were started), with queued events processed after each one, as the event loop
// would. The clock starts at 0.
class ManualTimers final : public Timers {
public:
    ManualTimers();
    ~ManualTimers() override;
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

    std::unique_ptr<Timer> create(std::function<void()> onTimeout, bool repeating = false) override;

    // Moves the clock forward by `step`, firing what falls due on the way.
    void advance(std::chrono::milliseconds step);
    // Moves the clock to the next due time and fires what is due then; false when nothing runs.
    bool advanceToNext();
    std::chrono::milliseconds now() const;
    // Timers currently counting down.
    int activeCount() const;

private:
    struct State;
    class Entry;
    Entry* nextDue(std::chrono::milliseconds until) const;

    std::shared_ptr<State> state_;
};

}  // namespace lockmere

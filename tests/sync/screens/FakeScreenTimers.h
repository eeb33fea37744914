#pragma once

// Screen timers that run only when the test advances their clock.

#include "app/sync/screens/ScreenTimers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lockmere::test {

class FakeScreenTimers : public ScreenTimers {
public:
    struct Entry {
        qint64 dueMs;
        std::chrono::milliseconds delay;
        std::function<void()> fire;
        bool alive = true;
    };

    class Timer : public ScreenTimer {
    public:
        explicit Timer(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Timer() override { entry_->alive = false; }
        bool isActive() const override { return entry_->alive; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    std::unique_ptr<ScreenTimer> start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        auto entry = std::make_shared<Entry>(Entry{nowMs + delay.count(), delay, std::move(fire)});
        entries.push_back(entry);
        started.push_back(delay);
        return std::make_unique<Timer>(entry);
    }

    // Moves the clock on by `ms`, firing every armed timer that falls due, in order.
    void advance(qint64 ms) {
        const qint64 target = nowMs + ms;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : entries)
                if (entry->alive && entry->dueMs <= target && (!next || entry->dueMs < next->dueMs))
                    next = entry;
            if (!next)
                break;
            nowMs = next->dueMs;
            next->alive = false;
            std::function<void()> fire = next->fire;  // the timer may be gone once it runs
            fire();
        }
        nowMs = target;
        std::erase_if(entries, [](const auto& entry) { return !entry->alive; });
    }

    // Delays of the timers still armed.
    std::vector<std::chrono::milliseconds> armed() const {
        std::vector<std::chrono::milliseconds> delays;
        for (const auto& entry : entries)
            if (entry->alive)
                delays.push_back(entry->delay);
        return delays;
    }

    qint64 nowMs = 0;
    std::vector<std::shared_ptr<Entry>> entries;
    std::vector<std::chrono::milliseconds> started;
};

}  // namespace lockmere::test

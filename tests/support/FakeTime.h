#pragma once

// Time owned by the test. `FakeClock` fixes the program clock (`Clock::nowMs`) at a value the
// test sets; `FakeTime` adds timers on the same manual clock, so stepping time fires what falls
// due and moves the program clock with it. Both restore the system clock when they go.

#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"

#include <QtGlobal>

#include <chrono>

namespace lockmere::test {

// 2023-11-14 22:13:20 UTC: a fixed, unremarkable moment.
inline constexpr qint64 kFakeNowMs = 1'700'000'000'000;

class FakeClock {
public:
    explicit FakeClock(qint64 startMs = kFakeNowMs) : nowMs(startMs) {
        Environment::current().clock = [this] { return nowMs; };
    }
    ~FakeClock() { Environment::current().clock = {}; }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance(std::chrono::milliseconds step) { nowMs += step.count(); }

    qint64 nowMs;
};

class FakeTime {
public:
    explicit FakeTime(qint64 startMs = kFakeNowMs) : startMs_(startMs) {
        Environment::current().clock = [this] { return nowMs(); };
    }
    ~FakeTime() { Environment::current().clock = {}; }
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;

    // Steps the clock, firing the timers that fall due on the way, in order.
    void advance(std::chrono::milliseconds step) { timers_.advance(step); }
    qint64 nowMs() const { return startMs_ + timers_.now().count(); }
    ManualTimers& timers() { return timers_; }

private:
    qint64 startMs_;
    ManualTimers timers_;
};

}  // namespace lockmere::test

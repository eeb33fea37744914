#pragma once

// Restores a program-wide test override (a fake clock, a shortened timer, a seed) when the scope
// ends, however the test leaves it: a failed ASSERT returns early, and a later test in the same
// program must not inherit the override.
//
//     Clock::setForTesting([] { return qint64(1'700'000'000'000); });
//     const test::OnExit restoreClock([] { Clock::setForTesting({}); });

#include <functional>
#include <utility>

namespace lockmere::test {

class [[nodiscard]] OnExit {
public:
    explicit OnExit(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~OnExit() {
        if (restore_)
            restore_();
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> restore_;
};

}  // namespace lockmere::test

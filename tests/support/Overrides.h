#pragma once

// Restores what a test changed outside the environment (the theme, the working folder, a
// resource limit) when the scope ends, however the test leaves it: a failed ASSERT returns early,
// and a later test in the same program must not inherit the change. What lives in the
// environment (`Environment`: platform services, clock, backend and drive settings, the vault
// folder, the modules' parts) needs no restoring: the test main gives every test a fresh one.
//
//     applyAppTheme(buildLightTheme());
//     const test::OnExit restoreTheme([] { applyAppTheme(buildDarkTheme()); });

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

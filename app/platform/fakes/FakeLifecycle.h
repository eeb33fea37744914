#pragma once

#include "app/platform/lifecycle/AppLifecycle.h"

namespace lockmere {

// Lifecycle source for tests: the test sets the state.
class FakeLifecycle final : public AppLifecycle {
    Q_OBJECT
public:
    AppLifecycleState state() const override { return current; }

    void set(AppLifecycleState next) {
        if (next == current)
            return;
        current = next;
        emit stateChanged(current);
    }

    AppLifecycleState current = AppLifecycleState::resumed;
};

}  // namespace lockmere

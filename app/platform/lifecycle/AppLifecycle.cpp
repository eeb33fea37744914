/*
 * Gives access to the current environment's lifecycle source and names its states as text. When
 * the environment has no source, a fallback that constantly reports resumed is stored there, so
 * later calls get the same object until another is installed.
 */
#include "app/platform/lifecycle/AppLifecycle.h"

#include "app/platform/Environment.h"

#include <memory>

namespace lockmere {

namespace {

class FixedLifecycle final : public AppLifecycle {
public:
    AppLifecycleState state() const override { return AppLifecycleState::resumed; }
};

}  // namespace

AppLifecycle& AppLifecycle::current() {
    auto& lifecycle = Environment::current().lifecycle;
    if (!lifecycle)
        lifecycle = std::make_shared<FixedLifecycle>();
    return *lifecycle;
}

const char* lifecycleStateName(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return "resumed";
        case AppLifecycleState::inactive:
            return "inactive";
        case AppLifecycleState::hidden:
            return "hidden";
        case AppLifecycleState::paused:
            return "paused";
        case AppLifecycleState::detached:
            return "detached";
    }
    // Reached just when the value matches none of the enumerators, for example after a cast from
    // an integer.
    return "unknown";
}

}  // namespace lockmere

#include "app/platform/lifecycle/AppLifecycle.h"

#include <memory>

namespace lockmere {

namespace {

class FixedLifecycle final : public AppLifecycle {
public:
    AppLifecycleState state() const override { return AppLifecycleState::resumed; }
};

std::shared_ptr<AppLifecycle>& lifecycleSlot() {
    static std::shared_ptr<AppLifecycle> lifecycle;
    return lifecycle;
}

}  // namespace

AppLifecycle& AppLifecycle::current() {
    auto& lifecycle = lifecycleSlot();
    if (!lifecycle)
        lifecycle = std::make_shared<FixedLifecycle>();
    return *lifecycle;
}

void AppLifecycle::setCurrent(std::shared_ptr<AppLifecycle> lifecycle) { lifecycleSlot() = std::move(lifecycle); }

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
    return "unknown";
}

}  // namespace lockmere

#include "app/platform/Environment.h"

namespace lockmere {

namespace {

// Never destroyed: the services in it may be Qt objects, which must not go after the
// application object at exit (as the process-wide services never did).
std::shared_ptr<Environment>& slot() {
    static auto* installed = new std::shared_ptr<Environment>(std::make_shared<Environment>());
    return *installed;
}

}  // namespace

Environment::~Environment() {
    while (!parts_.empty()) {
        auto last = std::move(parts_.back());
        parts_.pop_back();
        last.second.reset();
    }
}

Environment& Environment::current() { return *slot(); }

std::shared_ptr<Environment> Environment::install(std::shared_ptr<Environment> environment) {
    if (!environment)
        environment = std::make_shared<Environment>();
    return std::exchange(slot(), std::move(environment));
}

}  // namespace lockmere

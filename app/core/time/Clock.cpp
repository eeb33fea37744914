/*
 * Gives the current time from the environment's clock function, or from the system without one.
 */
#include "app/core/time/Clock.h"

#include "app/platform/Environment.h"

namespace lockmere {

qint64 Clock::nowMs() {
    if (const auto& fn = Environment::current().clock)
        return fn();
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace lockmere

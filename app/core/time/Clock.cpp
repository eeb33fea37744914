#include "app/core/time/Clock.h"

namespace lockmere {

namespace {
std::function<qint64()>& source() {
    static std::function<qint64()> fn;
    return fn;
}
}  // namespace

qint64 Clock::nowMs() {
    if (auto& fn = source())
        return fn();
    return QDateTime::currentMSecsSinceEpoch();
}

void Clock::setForTesting(std::function<qint64()> fn) { source() = std::move(fn); }

}  // namespace lockmere

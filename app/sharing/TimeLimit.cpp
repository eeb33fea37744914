#include "app/sharing/TimeLimit.h"

namespace lockmere {

QCoro::Task<void> withTimeLimit(QCoro::Task<void> operation, std::chrono::milliseconds limit, Timers& timers) {
    auto asValue = [](QCoro::Task<void> operation) -> QCoro::Task<bool> {
        co_await std::move(operation);
        co_return true;
    };
    // Named: GCC 12 destroys a temporary inside a co_await expression twice.
    QCoro::Task<bool> wrapped = asValue(std::move(operation));
    QCoro::Task<bool> limited = withTimeLimit<bool>(std::move(wrapped), limit, timers);
    co_await std::move(limited);
}

}  // namespace lockmere

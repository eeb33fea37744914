#pragma once

#include "app/core/async/Detached.h"
#include "app/core/vault/Completion.h"

#include <qcorotask.h>
#include <qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lockmere {

// The limit ran out before the operation ended.
class TimeLimitExceeded : public std::runtime_error {
public:
    explicit TimeLimitExceeded(std::chrono::milliseconds limit)
        : std::runtime_error("TimeoutException after " + std::to_string(limit.count() / 1000) + "s") {}
};

// Waits out a limit. The program sleeps on the event loop; tests decide when a limit ends.
using LimitTimer = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

inline LimitTimer eventLoopLimitTimer() {
    return [](std::chrono::milliseconds limit) -> QCoro::Task<void> { co_await QCoro::sleepFor(limit); };
}

// Runs `operation` against `limit`: its result or failure when it ends first, else
// TimeLimitExceeded. An operation that outlives its limit runs on, and its outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> operation, std::chrono::milliseconds limit, LimitTimer timer) {
    struct Race {
        Completion done;
        std::optional<T> value;
        std::exception_ptr failure;
        bool timedOut = false;
    };
    auto race = std::make_shared<Race>();
    auto run = [](std::shared_ptr<Race> race, QCoro::Task<T> operation) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(operation);
            if (!race->done.isDone()) {
                race->value = std::move(value);
                race->done.complete();
            }
        } catch (...) {
            if (!race->done.isDone()) {
                race->failure = std::current_exception();
                race->done.complete();
            }
        }
    };
    auto wait = [](std::shared_ptr<Race> race, LimitTimer timer, std::chrono::milliseconds limit) -> QCoro::Task<void> {
        co_await timer(limit);
        if (!race->done.isDone()) {
            race->timedOut = true;
            race->done.complete();
        }
    };
    runDetached(run(race, std::move(operation)), QStringLiteral("withTimeLimit"));
    if (!race->done.isDone())
        runDetached(wait(race, std::move(timer), limit), QStringLiteral("withTimeLimit timer"));
    co_await race->done;
    if (race->timedOut)
        throw TimeLimitExceeded(limit);
    if (race->failure)
        std::rethrow_exception(race->failure);
    co_return std::move(*race->value);
}

// The same for an operation without a result.
QCoro::Task<void> withTimeLimit(QCoro::Task<void> operation, std::chrono::milliseconds limit, LimitTimer timer);

}  // namespace lockmere

#pragma once

#include "app/core/async/Detached.h"
#include "app/core/vault/Completion.h"
#include "app/platform/time/Timers.h"

#include <qcorotask.h>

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

// Runs `operation` against `limit` on `timers`: its result or failure when it ends first, else
// TimeLimitExceeded. An operation that outlives its limit runs on, and its outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> operation, std::chrono::milliseconds limit, Timers& timers) {
    struct Race {
        Completion done;
        std::optional<T> value;
        std::exception_ptr failure;
        bool timedOut = false;
        std::unique_ptr<Timer> limit;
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
    runDetached(run(race, std::move(operation)), QStringLiteral("withTimeLimit"));
    if (!race->done.isDone()) {
        // Weak: the race owns its timer.
        race->limit = timers.create([weak = std::weak_ptr<Race>(race)] {
            const std::shared_ptr<Race> running = weak.lock();
            if (running && !running->done.isDone()) {
                running->timedOut = true;
                running->done.complete();
            }
        });
        race->limit->start(limit);
    }
    co_await race->done;
    if (race->limit)
        race->limit->stop();
    if (race->timedOut)
        throw TimeLimitExceeded(limit);
    if (race->failure)
        std::rethrow_exception(race->failure);
    co_return std::move(*race->value);
}

// The same for an operation without a result.
QCoro::Task<void> withTimeLimit(QCoro::Task<void> operation, std::chrono::milliseconds limit, Timers& timers);

}  // namespace lockmere

#pragma once

#include <qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lockmere {

// Single flight for a drive client's token refresh: while one refresh runs, every further
// caller waits for it and shares its outcome (a failure reaches every waiter) instead of
// sending a second refresh, which the provider might answer by invalidating the first.
class RefreshGate {
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    // Runs `refresh` unless one is running; then waits for that one instead.
    QCoro::Task<void> runRefreshOnce(Refresh refresh);
    bool isRunning() const { return pending_ != nullptr; }

private:
    struct Flight {
        std::optional<std::exception_ptr> outcome;  // set when done; null pointer for success
        std::vector<std::coroutine_handle<>> waiters;

        struct Awaiter {
            std::shared_ptr<Flight> flight;
            bool await_ready() const noexcept { return flight->outcome.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) { flight->waiters.push_back(waiter); }
            std::exception_ptr await_resume() const noexcept { return *flight->outcome; }
        };

        void finish(std::exception_ptr failure);
    };

    std::shared_ptr<Flight> pending_;
};

}  // namespace lockmere

#include "app/sync/drives/RefreshGate.h"

#include "app/platform/network/TransportErrors.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lockmere {

void RefreshGate::Flight::finish(std::exception_ptr failure) {
    outcome = failure;
    // Waiters resume from the event loop, not inside the finishing coroutine.
    for (std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }
}

QCoro::Task<void> RefreshGate::runRefreshOnce(Refresh refresh) {
    if (pending_) {
        // A named awaiter: GCC 12 mishandles temporaries with destructors inside co_await.
        Flight::Awaiter waiting{pending_};
        const std::exception_ptr shared = co_await waiting;
        if (shared)
            std::rethrow_exception(shared);
        co_return;
    }
    auto flight = std::make_shared<Flight>();
    pending_ = flight;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = refresh();
        co_await std::move(running);
    } catch (const ClientClosedException&) {
        // The owner is going away: the gate is not touched any more.
        flight->finish(std::current_exception());
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (pending_ == flight)
        pending_.reset();
    flight->finish(failure);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace lockmere

#pragma once

#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/Completion.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace lockmere {

// Runs asynchronous operations one after the other, in the order they were queued. Each caller
// gets its own operation's result or failure; a failed operation does not stop the queue, the
// next one starts as soon as it has ended. Operations still waiting when the queue is destroyed
// fail with "Tresor ist gesperrt." instead of running against a destroyed owner.
class MutationQueue {
public:
    MutationQueue() : state_(std::make_shared<State>()) {}
    ~MutationQueue() { state_->closed = true; }

    MutationQueue(const MutationQueue&) = delete;
    MutationQueue& operator=(const MutationQueue&) = delete;

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation) {
        return runIn<T>(state_, std::move(operation));
    }

    // True when nothing is queued or running.
    bool isIdle() const { return !state_->tail; }

private:
    struct State {
        std::shared_ptr<Completion> tail;
        bool closed = false;
    };

    // Completes this operation's signal however the operation ends, and clears the tail when no
    // later operation was queued behind it.
    struct Finish {
        std::shared_ptr<State> state;
        std::shared_ptr<Completion> signal;
        ~Finish() {
            if (state->tail == signal)
                state->tail.reset();
            signal->complete();
        }
    };

    template <typename T>
    static QCoro::Task<T> runIn(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> operation) {
        std::shared_ptr<Completion> previous = state->tail;
        auto signal = std::make_shared<Completion>();
        state->tail = signal;
        if (previous)
            co_await *previous;
        Finish finish{state, signal};
        if (state->closed)
            throw vaultLockedError();
        co_return co_await operation();
    }

    std::shared_ptr<State> state_;
};

}  // namespace lockmere

#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace lockmere {

// A one-shot signal that coroutines can await: `co_await *completion` returns at once when it
// has completed, else when `complete()` is called. Waiters are resumed from the event loop, not
// from inside `complete()`, so a long chain of waiters never grows the stack and the completing
// code finishes its own step first. Shared by pointer between the completer and its waiters.
class Completion {
public:
    bool isDone() const noexcept { return done_; }
    void complete();

    struct Awaiter {
        Completion& completion;
        bool await_ready() const noexcept { return completion.done_; }
        void await_suspend(std::coroutine_handle<> waiter) { completion.waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{*this}; }

    static std::shared_ptr<Completion> done();

private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace lockmere

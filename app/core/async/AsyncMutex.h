#pragma once

#include <coroutine>
#include <deque>

namespace lockmere {

// Mutual exclusion for coroutines on the event loop: `auto guard = co_await mutex.lock();`
// holds the lock until `guard` is destroyed, across any number of co_awaits. Waiters get the
// lock strictly in the order they asked for it; the lock passes to the next waiter directly
// (nobody can slip in between), and that waiter resumes from the event loop rather than inside
// the releasing coroutine.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { unlock(); }

        // Releases the lock early; harmless when it is already released.
        void unlock();

    private:
        friend class AsyncMutex;
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        AsyncMutex* mutex_ = nullptr;
    };

    class LockAwaiter {
    public:
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Guard await_resume() noexcept { return Guard(mutex_); }

    private:
        friend class AsyncMutex;
        explicit LockAwaiter(AsyncMutex* mutex) : mutex_(mutex) {}
        AsyncMutex* mutex_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    [[nodiscard]] LockAwaiter lock() { return LockAwaiter(this); }
    bool isLocked() const { return locked_; }

private:
    void release();

    bool locked_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace lockmere

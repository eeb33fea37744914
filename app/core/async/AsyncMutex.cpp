/*
 * Builds the lock from one flag and a queue of suspended coroutines: await_ready takes a free lock
 * without suspending, await_suspend queues the handle otherwise, and release pops the front one.
 */
#include "app/core/async/AsyncMutex.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lockmere {

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        unlock();
        mutex_ = other.mutex_;
        other.mutex_ = nullptr;
    }
    return *this;
}

void AsyncMutex::Guard::unlock() {
    if (auto* mutex = mutex_) {
        // Cleared before release(), which may resume a waiter right here, so a repeated unlock
        // finds nothing to release.
        mutex_ = nullptr;
        mutex->release();
    }
}

bool AsyncMutex::LockAwaiter::await_ready() noexcept {
    if (mutex_->locked_)
        return false;
    mutex_->locked_ = true;
    return true;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> waiter) { mutex_->waiters_.push_back(waiter); }

void AsyncMutex::release() {
    if (waiters_.empty()) {
        // With nobody waiting the flag drops, and the next await_ready succeeds at once.
        locked_ = false;
        return;
    }
    // Hand the lock over while it stays taken, then let the next owner run from the loop.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [next] { next.resume(); }, Qt::QueuedConnection);
    else
        next.resume();
}

}  // namespace lockmere

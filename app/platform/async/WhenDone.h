#pragma once

#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace lockmere {

// What receives a task's result: its value, or nothing for a task without one.
template <typename T>
struct ResultHandler {
    using type = std::function<void(T)>;
};
template <>
struct ResultHandler<void> {
    using type = std::function<void()>;
};
template <typename T>
using ResultHandlerOf = std::type_identity_t<typename ResultHandler<T>::type>;

using FailureHandler = std::function<void(std::exception_ptr)>;

namespace detail {

// The handlers come type-erased: a lambda's type in the frame of a coroutine defined in a
// header would give the frame a member without linkage.
template <typename T>
QCoro::Task<void> awaitForOwner(QCoro::Task<T> task, QPointer<const QObject> owner, ResultHandlerOf<T> then,
                                FailureHandler failed) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (owner && then)
                then();
        } else {
            T result = co_await std::move(task);
            if (owner && then)
                then(std::move(result));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && failed)
        failed(failure);
}

}  // namespace detail

// Lets `task` run on without a waiting caller and hands its result to `then` once it ends, but
// only while `owner` still exists: `then` may use the owner's members without a guard, and a
// task that outlives its owner ends without touching it. A failure of the task or of `then` goes
// to `failed` (whether the owner exists or not), never into the void.
//
// The task itself must not touch the owner after its first suspension: it is a call on
// something the owner holds (a service, a dialog), or a coroutine that copies what it needs.
template <typename T>
void whenDone(QCoro::Task<T> task, const QObject* owner, ResultHandlerOf<T> then, FailureHandler failed) {
    // QCoro tasks run eagerly and free themselves at their end, also when nobody holds them.
    QCoro::Task<void> running =
        detail::awaitForOwner<T>(std::move(task), QPointer<const QObject>(owner), std::move(then), std::move(failed));
    (void)running;
}

}  // namespace lockmere

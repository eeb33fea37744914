#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>

namespace lockmere {

// Awaits the next emission of `signal` on `object`. The result holds the signal's arguments,
// or nothing when the object is destroyed first (or is already gone). The waiting coroutine
// always resumes from the event loop, never inside the emitting call, so it may delete the
// sender right away.
template <typename T, typename... Args>
auto nextSignal(T* object, void (T::*signal)(Args...)) {
    using Result = std::optional<std::tuple<std::decay_t<Args>...>>;
    struct Awaiter {
        QPointer<T> object;
        void (T::*signal)(Args...);
        Result result;
        QMetaObject::Connection fired;
        QMetaObject::Connection destroyed;

        bool await_ready() const noexcept { return object.isNull(); }

        void await_suspend(std::coroutine_handle<> waiting) {
            auto finish = [this, waiting] {
                QObject::disconnect(fired);
                QObject::disconnect(destroyed);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
            };
            fired = QObject::connect(object.data(), signal, object.data(), [this, finish](Args... args) {
                result.emplace(std::decay_t<Args>(args)...);
                finish();
            });
            destroyed = QObject::connect(object.data(), &QObject::destroyed, finish);
        }

        Result await_resume() { return std::move(result); }
    };
    return Awaiter{QPointer<T>(object), signal, std::nullopt, {}, {}};
}

}  // namespace lockmere

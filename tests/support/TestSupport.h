#pragma once

// Helpers shared by the test suites.
//
// - `runTask(task)` runs a coroutine to completion on a nested event loop and returns its value
//   (exceptions propagate), so a test can call the asynchronous API in plain sequence.
// - `TempDir` is a fresh temporary folder removed at the end of the test.
// - `processEventsFor(ms)` lets timers and queued signals run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace lockmere::test {

// QCoro::waitFor alone never returns when the task fails (its nested loop is only quit on
// success), so the failure is caught inside and rethrown here.
template <typename T>
T runTask(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    auto capture = [](QCoro::Task<T> inner, std::optional<T>& out, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            out.emplace(co_await std::move(inner));
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(capture(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void runTask(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    auto capture = [](QCoro::Task<void> inner, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(capture(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

inline void processEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Processes events until `done()` holds or `timeoutMs` passes; returns `done()`.
template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace lockmere::test

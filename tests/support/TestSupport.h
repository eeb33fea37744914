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

// QCoro::waitFor alone loses an exception of the task (its helper coroutine ends with the
// exception stored and never quits the nested loop), so the task is wrapped to carry it out.
template <typename T>
T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> result;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void runTask(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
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

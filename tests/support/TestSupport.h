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

namespace lockmere::test {

template <typename T>
T runTask(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void runTask(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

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

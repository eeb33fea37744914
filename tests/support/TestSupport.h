#pragma once

// Helpers shared by the test suites.
//
// - `runTask(task)` runs a coroutine to completion on a nested event loop and returns its value
//   (exceptions propagate), so a test can call the asynchronous API in plain sequence; an
//   operation that does not finish within `kTaskLimit` fails the test.
// - `TempDir` is a fresh temporary folder removed at the end of the test.
// - `waitUntil(done)` processes events until a condition holds, within a bounded time; tests
//   assert on its result instead of waiting a fixed time.
// - `drainEvents()` runs what is queued on the event loop now (and what that queues in turn,
//   for a few rounds): for checks that something did not happen.
// No helper waits a fixed time: timers run on `ManualTimers`/`FakeTime` (FakeTime.h) and
// animations on `ManualAnimations` (ManualAnimations.h), both stepped by the test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lockmere::test {

// How long `runTask` lets an operation run before it fails the test with a message, instead of
// hanging until CTest ends the program. Generous: the sanitized build on a busy machine is slow.
inline constexpr std::chrono::seconds kTaskLimit{120};

namespace detail {

// What the running operation leaves behind. Shared with the coroutine, so an operation still
// suspended after the limit writes into live memory when it resumes.
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <>
struct TaskOutcome<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Runs a nested event loop until the operation is done or `limit` has passed; a failure of the
// test when it has not finished.
template <typename Outcome>
void waitForOutcome(Outcome& outcome, std::chrono::milliseconds limit) {
    if (!outcome.done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        outcome.loop = &loop;
        loop.exec();
        outcome.loop = nullptr;
    }
    if (!outcome.done) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        ADD_FAILURE() << "runTask: the operation did not finish within " << seconds << " s";
        throw std::runtime_error("runTask: the operation did not finish in time");
    }
}

}  // namespace detail

// Runs `task` to completion on a nested event loop and returns its value or rethrows its failure.
// (QCoro::waitFor alone never returns when the task fails, and has no limit.)
template <typename T>
T runTask(QCoro::Task<T>&& task, std::chrono::milliseconds limit = kTaskLimit) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto capture = [](QCoro::Task<T> inner, std::shared_ptr<detail::TaskOutcome<T>> out) -> QCoro::Task<> {
        try {
            out->value.emplace(co_await std::move(inner));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
        if (out->loop)
            out->loop->quit();
    };
    auto running = capture(std::move(task), outcome);
    detail::waitForOutcome(*outcome, limit);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

inline void runTask(QCoro::Task<void>&& task, std::chrono::milliseconds limit = kTaskLimit) {
    auto outcome = std::make_shared<detail::TaskOutcome<void>>();
    auto capture = [](QCoro::Task<void> inner, std::shared_ptr<detail::TaskOutcome<void>> out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
        if (out->loop)
            out->loop->quit();
    };
    auto running = capture(std::move(task), outcome);
    detail::waitForOutcome(*outcome, limit);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

// How long `waitUntil` waits by default before it gives up; only a failing test waits this long.
inline constexpr int kWaitLimitMs = 30'000;

// Processes events until `done()` holds or `timeoutMs` passes; returns `done()`.
template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = kWaitLimitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs the events queued now, and those they queue, for `rounds` rounds: each round posts a
// marker behind everything queued and processes events until the marker has run (deferred
// deletions included). Bounded: a round that does not end within the wait limit fails the test.
inline void drainEvents(int rounds = 3) {
    for (int round = 0; round < rounds; ++round) {
        // Shared: a marker that runs after a failed round must not write into a gone frame.
        auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, QCoreApplication::instance(), [reached] { *reached = true; });
        if (!waitUntil([reached] { return *reached; })) {
            ADD_FAILURE() << "drainEvents: the event loop did not reach its marker";
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace lockmere::test

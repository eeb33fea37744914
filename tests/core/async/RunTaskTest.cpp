// The coroutine runner of the test suites: an operation that never finishes fails the test with
// a message once its limit has passed, instead of hanging until CTest ends the program.

#include "tests/support/TestSupport.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <qcorofuture.h>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace lockmere {
namespace {

using namespace std::chrono_literals;

// Resumes the operations below when the test says so (the promise finishes). A future rather
// than a signal: awaiting a private signal trips the undefined-behaviour checker in the toolkit.
QPromise<void>* resumePromise = nullptr;

QCoro::Task<int> answerWhenResumed() {
    co_await resumePromise->future();
    co_return 42;
}

QCoro::Task<void> finishWhenResumed() { co_await resumePromise->future(); }

QCoro::Task<int> failAfterResume() {
    co_await resumePromise->future();
    throw std::runtime_error("failed on purpose");
}

void runPastItsLimit() {
    try {
        test::runTask(answerWhenResumed(), 20ms);
    } catch (const std::runtime_error&) {
    }
}

void runVoidPastItsLimit() {
    try {
        test::runTask(finishWhenResumed(), 20ms);
    } catch (const std::runtime_error&) {
    }
}

class RunTaskTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        // Lets an operation the runner gave up on finish, so nothing is left suspended.
        finish();
        resumePromise = nullptr;
    }
    void start() {
        promise = std::make_unique<QPromise<void>>();
        promise->start();
        resumePromise = promise.get();
    }
    void finish() {
        if (promise && !promise->future().isFinished())
            promise->finish();
    }
    std::unique_ptr<QPromise<void>> promise;
    QObject signal;
};

TEST_F(RunTaskTest, ReturnsTheValueOrRethrowsTheFailure) {
    QTimer::singleShot(0, &signal, [this] { finish(); });
    EXPECT_EQ(test::runTask(answerWhenResumed()), 42);

    start();
    QTimer::singleShot(0, &signal, [this] { finish(); });
    EXPECT_THROW(test::runTask(failAfterResume()), std::runtime_error);
}

TEST_F(RunTaskTest, FailsTheTestWithAMessageWhenTheOperationOutlivesItsLimit) {
    EXPECT_NONFATAL_FAILURE(runPastItsLimit(), "the operation did not finish within");
    EXPECT_NONFATAL_FAILURE(runVoidPastItsLimit(), "the operation did not finish within");
}

}  // namespace
}  // namespace lockmere

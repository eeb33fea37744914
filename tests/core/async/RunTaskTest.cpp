// The coroutine runner of the test suites: an operation that never finishes fails the test with
// a message once its limit has passed, instead of hanging until CTest ends the program.

#include "tests/support/TestSupport.h"

#include <QObject>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace lockmere {
namespace {

using namespace std::chrono_literals;

// Resumes the operations below when the test says so (its object name changes).
QObject* resumeSignal = nullptr;

QCoro::Task<int> answerWhenResumed() {
    co_await qCoro(resumeSignal, &QObject::objectNameChanged);
    co_return 42;
}

QCoro::Task<void> finishWhenResumed() { co_await qCoro(resumeSignal, &QObject::objectNameChanged); }

QCoro::Task<int> failAfterResume() {
    co_await qCoro(resumeSignal, &QObject::objectNameChanged);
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
    void SetUp() override { resumeSignal = &signal; }
    void TearDown() override {
        // Lets an operation the runner gave up on finish, so nothing is left suspended.
        signal.setObjectName(QStringLiteral("resumed"));
        resumeSignal = nullptr;
    }
    QObject signal;
};

TEST_F(RunTaskTest, ReturnsTheValueOrRethrowsTheFailure) {
    QTimer::singleShot(0, &signal, [this] { signal.setObjectName(QStringLiteral("go")); });
    EXPECT_EQ(test::runTask(answerWhenResumed()), 42);

    QTimer::singleShot(0, &signal, [this] { signal.setObjectName(QStringLiteral("again")); });
    EXPECT_THROW(test::runTask(failAfterResume()), std::runtime_error);
}

TEST_F(RunTaskTest, FailsTheTestWithAMessageWhenTheOperationOutlivesItsLimit) {
    EXPECT_NONFATAL_FAILURE(runPastItsLimit(), "the operation did not finish within");
    EXPECT_NONFATAL_FAILURE(runVoidPastItsLimit(), "the operation did not finish within");
}

}  // namespace
}  // namespace lockmere

#include "app/core/async/AsyncMutex.h"

#include "tests/support/TestSupport.h"

#include <QTimer>

#include <qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace lockmere {
namespace {

using namespace std::chrono_literals;
using test::runTask;

QCoro::Task<void> pause(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Holds the lock across a wait and records when it was inside, to show that bodies never overlap.
QCoro::Task<void> critical(AsyncMutex& mutex, std::vector<int>& log, int id, std::chrono::milliseconds hold) {
    auto guard = co_await mutex.lock();
    log.push_back(id);
    co_await pause(hold);
    log.push_back(-id);
}

QCoro::Task<void> all(std::vector<QCoro::Task<void>> tasks) {
    for (auto& t : tasks)
        co_await t;
}

TEST(AsyncMutex, SerialisesHoldersInRequestOrder) {
    AsyncMutex mutex;
    std::vector<int> log;
    std::vector<QCoro::Task<void>> tasks;
    // The first holder waits longest: without the lock the others would finish inside it.
    tasks.push_back(critical(mutex, log, 1, 30ms));
    tasks.push_back(critical(mutex, log, 2, 1ms));
    tasks.push_back(critical(mutex, log, 3, 10ms));
    tasks.push_back(critical(mutex, log, 4, 0ms));
    runTask(all(std::move(tasks)));
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, ReleasesOnExceptionAndNobodyJumpsTheQueue) {
    AsyncMutex mutex;
    std::vector<int> log;
    auto failing = [&]() -> QCoro::Task<void> {
        auto guard = co_await mutex.lock();
        log.push_back(1);
        co_await pause(5ms);
        throw std::runtime_error("boom");
    };
    auto first = failing();
    auto second = critical(mutex, log, 2, 0ms);
    EXPECT_THROW(runTask(std::move(first)), std::runtime_error);
    // The lock went to the waiting holder at release; a newcomer queues behind it.
    EXPECT_TRUE(mutex.isLocked());
    auto third = critical(mutex, log, 3, 0ms);
    runTask(std::move(second));
    runTask(std::move(third));
    EXPECT_EQ(log, (std::vector<int>{1, 2, -2, 3, -3}));
    EXPECT_FALSE(mutex.isLocked());
}

}  // namespace
}  // namespace lockmere

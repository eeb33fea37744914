/*
 * Drives the failure counter and its timed lock through the fixture's timers and key store,
 * without waiting in real time. A failure changes the state in memory at once, while its two
 * stored values, the count and the end of the lockout, follow through the event loop. That is why
 * the tests call drainEvents() before they look into store->values. Restoring works the other way
 * round: the values are put into the store first, then load() is run to its end on a new
 * UnlockLockout.
 */
#include "app/shell/unlock/UnlockLockout.h"
#include "tests/shell/unlock/AccessScreenFixture.h"

namespace lockmere::test {
namespace {

using UnlockLockoutTest = AccessScreenFixture;

// Keeps the milliseconds, because the stored end is compared as a whole string and a cut-off
// fraction would make equal times differ.
QString iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs); }

TEST(UnlockLockoutDuration, DoublesFromTheFifthFailureUpToEightAndAHalfHours) {
    // The length is 30 s * 2^(failures - 5): the 8th failure gives 30 * 8 = 240 s. It stops
    // growing at the 15th with 30 * 1024 = 30720 s, which is 8 h 32 min; the entry for 40 shows
    // that the cap holds far beyond that.
    const std::pair<int, qint64> table[] = {{5, 30},    {6, 60},    {7, 120},   {8, 240},    {9, 480},    {10, 960},
                                            {11, 1920}, {12, 3840}, {13, 7680}, {14, 15360}, {15, 30720}, {40, 30720}};
    for (const auto& [failures, seconds] : table)
        EXPECT_EQ(UnlockLockout::lockoutDurationMs(failures), seconds * 1000) << failures;
}

TEST_F(UnlockLockoutTest, FourFailuresCountWithoutLockoutTheFifthLocksThirtySecondsTheSixthSixty) {
    UnlockLockout lockout(nullptr, timers);
    for (int i = 0; i < 4; ++i)
        lockout.recordFailure();
    drainEvents();
    EXPECT_FALSE(lockout.isLockedOut());
    EXPECT_EQ(store->values.value(UnlockLockout::failedAttemptsKey()), "4");
    EXPECT_FALSE(store->values.contains(UnlockLockout::lockoutUntilKey()));

    // The countdown goes 30, 29, ... 1 and ends; the count stays. Watched from the failure on,
    // so a tick that comes while the store is written is seen too.
    QList<int> seen;
    // Must be connected before the fifth failure, or the notifications sent by recordFailure()
    // itself would be missed.
    QObject::connect(&lockout, &UnlockLockout::changed, [&] {
        if (lockout.remainingSeconds())
            seen.append(*lockout.remainingSeconds());
    });
    lockout.recordFailure();
    ASSERT_TRUE(lockout.isLockedOut());
    EXPECT_EQ(lockout.remainingSeconds(), 30);
    drainEvents();
    EXPECT_EQ(store->values.value(UnlockLockout::failedAttemptsKey()), "5");
    EXPECT_EQ(store->values.value(UnlockLockout::lockoutUntilKey()), iso(nowMs + 30'000));

    timers.advance(std::chrono::seconds(29));
    EXPECT_TRUE(lockout.isLockedOut());
    timers.advance(std::chrono::seconds(1));
    ASSERT_FALSE(lockout.isLockedOut());
    // The starting value may be reported more than once, so all the 30s are dropped. A list of 29
    // entries from 29 to 1 then means one report per second.
    seen.removeAll(30);
    EXPECT_EQ(seen.first(), 29);
    EXPECT_EQ(seen.last(), 1);
    EXPECT_EQ(seen.size(), 29);
    drainEvents();
    EXPECT_FALSE(store->values.contains(UnlockLockout::lockoutUntilKey()));
    EXPECT_EQ(store->values.value(UnlockLockout::failedAttemptsKey()), "5");

    lockout.recordFailure();
    EXPECT_EQ(lockout.remainingSeconds(), 60);
    drainEvents();
    EXPECT_EQ(store->values.value(UnlockLockout::lockoutUntilKey()), iso(nowMs + 60'000));
}

TEST_F(UnlockLockoutTest, ARestartInTheMiddleOfALockoutResumesWithTheTimeLeft) {
    store->values[UnlockLockout::failedAttemptsKey()] = "6";
    // The half second is there to show the rounding: 42.5 s left are reported as 42, while the
    // exact end is kept to the millisecond.
    store->values[UnlockLockout::lockoutUntilKey()] = iso(nowMs + 42'500);
    UnlockLockout lockout(nullptr, timers);
    runTask(lockout.load());
    EXPECT_EQ(lockout.failedAttempts(), 6);
    EXPECT_EQ(lockout.remainingSeconds(), 42);
    EXPECT_EQ(lockout.lockoutUntilMs(), nowMs + 42'500);
}

TEST_F(UnlockLockoutTest, AfterTheLockoutEndedTheCountIsRestoredAndTheNextFailureLocksAgain) {
    store->values[UnlockLockout::failedAttemptsKey()] = "5";
    // The end lies one second in the past, so the lock is over but the count of 5 still holds. The
    // next failure is therefore the sixth and costs 60 s, not 30.
    store->values[UnlockLockout::lockoutUntilKey()] = iso(nowMs - 1'000);
    UnlockLockout lockout(nullptr, timers);
    runTask(lockout.load());
    EXPECT_FALSE(lockout.isLockedOut());
    EXPECT_FALSE(store->values.contains(UnlockLockout::lockoutUntilKey()));  // the stale end is deleted
    lockout.recordFailure();
    EXPECT_EQ(lockout.remainingSeconds(), 60);
}

TEST_F(UnlockLockoutTest, GarbageStoredValuesRestoreNothing) {
    struct Case {
        QString count;
        QString until;
        bool untilKept;
    };
    const Case cases[] = {
        {"0", iso(nowMs + 20'000), true},    // a zero count ignores the end, and keeps it
        {"abc", iso(nowMs + 20'000), true},  // as does a count that is not a number
        {"-3", iso(nowMs + 20'000), true},
        {"5", "gestern", false},  // an unreadable end is deleted, the count restored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toStdString() + " / " + c.until.toStdString());
        store->values.clear();
        store->values[UnlockLockout::failedAttemptsKey()] = c.count;
        store->values[UnlockLockout::lockoutUntilKey()] = c.until;
        UnlockLockout lockout(nullptr, timers);
        runTask(lockout.load());
        EXPECT_FALSE(lockout.isLockedOut());
        // untilKept also tells whether the count was refused: where the end stays in the store the
        // count is 0, otherwise it is the stored 5.
        EXPECT_EQ(lockout.failedAttempts(), c.untilKept ? 0 : 5);
        EXPECT_EQ(store->values.contains(UnlockLockout::lockoutUntilKey()), c.untilKept);
    }
}

TEST_F(UnlockLockoutTest, SuccessClearsBothKeys) {
    UnlockLockout lockout(nullptr, timers);
    for (int i = 0; i < 5; ++i)
        lockout.recordFailure();
    drainEvents();
    ASSERT_TRUE(store->values.contains(UnlockLockout::lockoutUntilKey()));
    // Run to its end as a task, so both keys can be checked right after it without draining
    // events.
    runTask(lockout.recordSuccess());
    EXPECT_EQ(lockout.failedAttempts(), 0);
    EXPECT_FALSE(store->values.contains(UnlockLockout::failedAttemptsKey()));
    EXPECT_FALSE(store->values.contains(UnlockLockout::lockoutUntilKey()));
}

TEST_F(UnlockLockoutTest, AnUnusableStoreLeavesTheLockoutInMemory) {
    // Set before load(), so that reading, saving and clearing all meet the failing store; none of
    // them may throw or lose the count held in memory.
    store->failWith = QStringLiteral("secret service locked");
    UnlockLockout lockout(nullptr, timers);
    runTask(lockout.load());
    for (int i = 0; i < 5; ++i)
        lockout.recordFailure();
    drainEvents();
    EXPECT_TRUE(lockout.isLockedOut());
    EXPECT_NO_THROW(runTask(lockout.recordSuccess()));
    EXPECT_EQ(lockout.failedAttempts(), 0);
}

}  // namespace
}  // namespace lockmere::test

/*
 * Checks the order of lock, suspend signal and release in SuspendForwarder with a fake login
 * manager. The fake's held counter tells how many locks are out now, while granted counts all that
 * were given. Its announcements take effect before they return, so results are checked at once;
 * only the last test delays a grant and has to let events run.
 */
#include "app/platform/fakes/FakeLoginManager.h"
#include "app/platform/power/SuspendForwarder.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

class SuspendForwarderTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeLoginManager> manager = std::make_shared<FakeLoginManager>();
};

TEST_F(SuspendForwarderTest, SuspendIsHandledBeforeTheSleepLockIsReleased) {
    int suspends = 0;
    // Starts at -1, a count that cannot occur, so a handler that did not run is not mistaken for
    // one that saw no lock.
    int heldWhileHandling = -1;
    SuspendForwarder forwarder(manager);
    QObject::connect(&forwarder, &SuspendForwarder::suspending, [&] {
        ++suspends;
        heldWhileHandling = *manager->held;
    });
    forwarder.start();
    EXPECT_EQ(*manager->held, 1);
    EXPECT_EQ(manager->lastWho, "Lockmere");

    manager->announceSleep(true);
    EXPECT_EQ(suspends, 1);
    EXPECT_EQ(heldWhileHandling, 1);
    EXPECT_EQ(*manager->held, 0);

    // Awake again: a new lock for the next sleep.
    manager->announceSleep(false);
    EXPECT_EQ(*manager->held, 1);
    EXPECT_EQ(manager->granted, 2);
    manager->announceSleep(true);
    EXPECT_EQ(suspends, 2);
    EXPECT_EQ(*manager->held, 0);
}

// Nothing is connected to the suspending signal here. The release must not depend on a receiver,
// or the lock would hold up the sleep.
TEST_F(SuspendForwarderTest, SleepBeforeAnyReceiverStillReleasesTheLock) {
    SuspendForwarder forwarder(manager);
    forwarder.start();
    manager->announceSleep(true);
    EXPECT_EQ(*manager->held, 0);
}

TEST_F(SuspendForwarderTest, RefusedLockStillForwardsSuspend) {
    int suspends = 0;
    manager->failInhibit = true;
    SuspendForwarder forwarder(manager);
    QObject::connect(&forwarder, &SuspendForwarder::suspending, [&] { ++suspends; });
    forwarder.start();
    // A refusal ends the request without a lock, but the forwarder goes on listening for sleep.
    EXPECT_FALSE(forwarder.holdsInhibitor());
    EXPECT_FALSE(forwarder.isRequesting());
    manager->announceSleep(true);
    EXPECT_EQ(suspends, 1);
}

// Without a login manager the forwarder asks for no lock and does not react to announcements
// either, unlike after a refused lock.
TEST_F(SuspendForwarderTest, UnreachableLoginManagerIsLeftAlone) {
    int suspends = 0;
    manager->available = false;
    SuspendForwarder forwarder(manager);
    QObject::connect(&forwarder, &SuspendForwarder::suspending, [&] { ++suspends; });
    forwarder.start();
    EXPECT_EQ(manager->granted, 0);
    manager->announceSleep(true);
    EXPECT_EQ(suspends, 0);
}

// A lock that comes after the forwarder is gone is released and reaches nothing of it.
TEST_F(SuspendForwarderTest, LockGrantedAfterTheForwarderIsGoneIsReleased) {
    auto gate = std::make_shared<lockmere::test::Gate>();
    // The grant waits at the gate, so the forwarder is destroyed while its request is still open.
    // Once the gate opens, the lock is granted (granted is 1) and given back (held is 0).
    manager->beforeGrant = [gate] { return gate->pass(); };
    {
        SuspendForwarder forwarder(manager);
        forwarder.start();
        EXPECT_TRUE(forwarder.isRequesting());
    }
    gate->open();
    lockmere::test::drainEvents();
    EXPECT_EQ(manager->granted, 1);
    EXPECT_EQ(*manager->held, 0);
}

}  // namespace

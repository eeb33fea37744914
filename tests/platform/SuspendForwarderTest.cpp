#include "app/platform/fakes/FakeLoginManager.h"
#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/power/PowerChannel.h"
#include "app/platform/power/SuspendForwarder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using lockmere::test::runTask;

namespace {

class SuspendForwarderTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeLoginManager> manager = std::make_shared<FakeLoginManager>();
    ChannelMessenger messenger;
    TextMessageChannel power{kPowerChannelName, messenger};
};

TEST_F(SuspendForwarderTest, SuspendIsHandledBeforeTheSleepLockIsReleased) {
    QStringList received;
    int heldWhileHandling = -1;
    power.setMessageHandler([&](const QString& text) {
        received << text;
        heldWhileHandling = *manager->held;
    });
    SuspendForwarder forwarder(manager, messenger);
    runTask(forwarder.start());
    EXPECT_EQ(*manager->held, 1);
    EXPECT_EQ(manager->lastWho, "Lockmere");

    manager->announceSleep(true);
    EXPECT_EQ(received, QStringList{"suspend"});
    EXPECT_EQ(heldWhileHandling, 1);
    EXPECT_EQ(*manager->held, 0);

    // Awake again: a new lock for the next sleep.
    manager->announceSleep(false);
    EXPECT_EQ(*manager->held, 1);
    EXPECT_EQ(manager->granted, 2);
    manager->announceSleep(true);
    EXPECT_EQ(received, (QStringList{"suspend", "suspend"}));
    EXPECT_EQ(*manager->held, 0);
}

TEST_F(SuspendForwarderTest, SleepBeforeAnyHandlerStillReleasesTheLock) {
    SuspendForwarder forwarder(manager, messenger);
    runTask(forwarder.start());
    manager->announceSleep(true);
    EXPECT_EQ(*manager->held, 0);
}

TEST_F(SuspendForwarderTest, RefusedLockStillForwardsSuspend) {
    int suspends = 0;
    power.setMessageHandler([&](const QString&) { ++suspends; });
    manager->failInhibit = true;
    SuspendForwarder forwarder(manager, messenger);
    runTask(forwarder.start());
    EXPECT_FALSE(forwarder.holdsInhibitor());
    manager->announceSleep(true);
    EXPECT_EQ(suspends, 1);
}

TEST_F(SuspendForwarderTest, UnreachableLoginManagerIsLeftAlone) {
    int suspends = 0;
    power.setMessageHandler([&](const QString&) { ++suspends; });
    manager->available = false;
    SuspendForwarder forwarder(manager, messenger);
    runTask(forwarder.start());
    EXPECT_EQ(manager->granted, 0);
    manager->announceSleep(true);
    EXPECT_EQ(suspends, 0);
}

}  // namespace

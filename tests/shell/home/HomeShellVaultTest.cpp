// The home shell and the power message against the real vault service with two unlocked vaults.

#include "app/platform/fakes/FakeLifecycle.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/FakeWindowManager.h"
#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/PowerChannel.h"
#include "app/shell/home/DeferredStartupChecks.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/window/TrayWindowController.h"
#include "tests/core/vault/VaultFixtures.h"

using namespace lockmere;
using namespace lockmere::test;
using namespace std::chrono_literals;

namespace {

class HomeShellVault : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        DeferredStartupChecks::setDelayForTesting(1ms);
        installVaults({{makeRecord("a", true), personalFile("pa", dataWithTitles({"A"}))},
                       {makeRecord("b"), personalFile("pa", dataWithTitles({"B"}))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("pa"));
        runTask(service->waitForBackgroundUnlock());
        ASSERT_TRUE(service->isUnlockedWithData());
        ASSERT_EQ(service->sessions().ids(), QStringList({"b"}));
    }
    void TearDown() override {
        processEventsFor(150);
        DeferredStartupChecks::setDelayForTesting(2000ms);
        VaultServiceTest::TearDown();
    }

    void expectEverythingLocked() {
        EXPECT_EQ(service->state(), VaultState::locked);
        EXPECT_FALSE(service->isUnlockedWithData());
        EXPECT_TRUE(service->sessions().isEmpty());
    }
};

TEST_F(HomeShellVault, HidingLocksEveryVaultAndFocusLossLocksNone) {
    FakeLifecycle lifecycle;
    HomeShell shell(HomeShellHooks::of(*service), lifecycle);

    lifecycle.set(AppLifecycleState::inactive);
    EXPECT_TRUE(service->isUnlockedWithData());
    EXPECT_EQ(service->sessions().ids(), QStringList({"b"}));

    lifecycle.set(AppLifecycleState::hidden);
    expectEverythingLocked();
}

TEST_F(HomeShellVault, SuspendLocksEveryVaultWithOrWithoutTray) {
    for (bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable ? "with tray" : "without tray");
        if (!service->isUnlockedWithData()) {
            runTask(service->unlockWithPassword("pa"));
            runTask(service->waitForBackgroundUnlock());
        }
        ASSERT_EQ(service->sessions().ids(), QStringList({"b"}));
        FakeWindowManager window;
        FakeTrayManager tray;
        tray.available = trayAvailable;
        ChannelMessenger messenger;
        TrayWindowController controller(window, tray, messenger);
        controller.setLockCallback([this] { service->lockAll(); });
        runTask(controller.initDesktopWindow());
        EXPECT_TRUE(messenger.send(kPowerChannelName, StandardMessageCodec::encodeText("suspend")));
        expectEverythingLocked();
    }
}

}  // namespace

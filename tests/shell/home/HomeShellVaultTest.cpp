// The home shell and the power message against the real vault service with two unlocked vaults.

#include "app/platform/Environment.h"
#include "app/platform/fakes/FakeLifecycle.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/FakeWindowManager.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/PowerChannel.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/window/TrayWindowController.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"

using namespace lockmere;
using namespace lockmere::test;
using namespace std::chrono_literals;

namespace {

// In-memory clipboard backend whose content the tests read straight from text. Both coroutines
// finish without suspending, so a value written by the service is there as soon as the task that
// wrote it has run. The bool of writeText is ignored.
class MemoryClipboard final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString value, bool) override {
        text = value;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readText() override { co_return text; }
    QString text;
};

// Two vaults with the same password run in the real service. Afterwards "a" is the vault whose
// data is open and "b" is the one entry in sessions(), so a test can tell a lock of the current
// vault from a lock of all.
class HomeShellVault : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        clipboard = std::make_shared<MemoryClipboard>();
        // ClipboardService is used through static calls, so the backend is swapped in the
        // environment's shared state. This has to come before the first copy.
        Environment::current().part<ClipboardService::State>().backend = clipboard;
        installVaults({{makeRecord("a", true), personalFile("pa", dataWithTitles({"A"}))},
                       {makeRecord("b"), personalFile("pa", dataWithTitles({"B"}))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("pa"));
        // The unlock call may return before "b" is open, because further vaults are unlocked in
        // the background. Without this wait the check of the session ids would depend on timing.
        runTask(service->waitForBackgroundUnlock());
        ASSERT_TRUE(service->isUnlockedWithData());
        ASSERT_EQ(service->sessions().ids(), QStringList({"b"}));
    }
    void TearDown() override {
        // Queued events run and pending clear timers are dropped while the base fixture is still
        // set up, so neither reaches into the next test.
        drainEvents();
        ClipboardService::cancelClearTimers();
        VaultServiceTest::TearDown();
    }

    std::shared_ptr<MemoryClipboard> clipboard;
    ManualTimers timers;  // the home shells' deferred checks wait until the shells go

    // The session check is the one that covers "b": a lock that closed only the current vault
    // could satisfy the first two lines and still fail the third.
    void expectEverythingLocked() {
        EXPECT_EQ(service->state(), VaultState::locked);
        EXPECT_FALSE(service->isUnlockedWithData());
        EXPECT_TRUE(service->sessions().isEmpty());
    }
};

// Clicking into the browser to paste a copied password must leave both the vaults and the
// clipboard alone; hiding the window empties the clipboard and locks every vault.
TEST_F(HomeShellVault, HidingLocksEveryVaultAndFocusLossNeitherLocksNorClears) {
    FakeLifecycle lifecycle;
    HomeShell shell(HomeShellHooks::of(*service), lifecycle, nullptr, timers);
    runTask(ClipboardService::copyWithAutoClear("pw-A", 30));

    lifecycle.set(AppLifecycleState::inactive);
    drainEvents();
    EXPECT_TRUE(service->isUnlockedWithData());
    EXPECT_EQ(service->sessions().ids(), QStringList({"b"}));
    EXPECT_EQ(clipboard->text, "pw-A");
    EXPECT_TRUE(ClipboardService::hasPendingClear());  // its own timer still clears it

    // Going back to resumed first makes the app hidden from the running state, so the lock can't
    // be a late effect of the earlier inactive step.
    lifecycle.set(AppLifecycleState::resumed);
    lifecycle.set(AppLifecycleState::hidden);
    drainEvents();
    expectEverythingLocked();
    EXPECT_EQ(clipboard->text, "");
    EXPECT_FALSE(ClipboardService::hasPendingClear());
}

// The message goes in through the messenger, as it would from the platform side, and reaches the
// service through the controller's lock callback. No home shell exists here, so the controller
// alone has to cause the lock.
TEST_F(HomeShellVault, SuspendLocksEveryVaultWithOrWithoutTray) {
    for (bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable ? "with tray" : "without tray");
        // The first pass uses the unlock from SetUp and ends locked, so the second pass has to
        // unlock both vaults again. Otherwise its final check would hold without the message doing
        // anything.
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
        // Events aren't drained before the check that follows: the vaults must already be locked
        // when send returns, not at some later turn of the event loop.
        EXPECT_TRUE(messenger.send(kPowerChannelName, StandardMessageCodec::encodeText("suspend")));
        expectEverythingLocked();
    }
}

}  // namespace

#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/shell/home/HomeTabs.h"
#include "app/ui/theme/AppTheme.h"

#include <QDir>

namespace {

// Pictures of the home shell with the real vault list, for looking at: disabled by default, run
// with --gtest_also_run_disabled_tests --gtest_filter='HomeShellVault.DISABLED_*'.
TEST_F(HomeShellVault, DISABLED_ScreenshotsWithTheVaultList) {
    const QString dir = test::shotsDir();
    // The factory must be registered before a shell is built, so that the vault tab gets the real
    // list backed by this fixture's service.
    Environment::current().part<HomeTabFactories>().set(
        HomeTab::vault, [this](QWidget* parent) { return createVaultListTab(service.get(), parent); });
    for (bool dark : {true, false}) {
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        FakeLifecycle lifecycle;
        HomeShell shell(HomeShellHooks::of(*service), lifecycle, nullptr, timers);
        shell.resize(480, 720);
        shell.show();
        test::settleForShot();
        EXPECT_TRUE(shell.grab().save(
            QDir(dir).filePath(QStringLiteral("home-shell-vault-list-%1.png").arg(dark ? "dark" : "light"))));
    }
    // The factory captures this fixture, so it is replaced by an empty one before the fixture goes
    // away.
    Environment::current().part<HomeTabFactories>().set(HomeTab::vault, {});
}

}  // namespace

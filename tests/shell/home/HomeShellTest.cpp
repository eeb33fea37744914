#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/FakeLifecycle.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/ui/QtWindowManager.h"
#include "app/platform/ui/WindowLifecycle.h"
#include "app/shell/home/DeferredStartupChecks.h"
#include "app/shell/home/HomeNavigationBar.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/home/HomeTabs.h"
#include "app/shell/window/TrayWindowController.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lockmere;
using lockmere::test::drainEvents;
using lockmere::test::runTask;
using lockmere::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The vault service and the clipboard as the home shell sees them.
struct FakeVault {
    bool unlocked = true;
    // Counts calls, not changes of state: locking twice shows as 2 even though the vault was
    // already locked.
    int locks = 0;
    int activity = 0;
    int clears = 0;

    // The hooks are given by position: is it unlocked, lock all, activity, clear the clipboard.
    // They hold a pointer to this object, which must therefore outlive the shell that uses them.
    HomeShellHooks hooks() {
        return {[this] { return unlocked; },
                [this] {
                    ++locks;
                    unlocked = false;
                },
                [this] { ++activity; }, [this] { ++clears; }};
    }
};

class HomeShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new store for each test, so no stored setting carries over.
        prefs = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = prefs;
    }
    void TearDown() override {
        drainEvents();  // lets the deferred checks of destroyed shells end
    }

    std::shared_ptr<MemoryPreferences> prefs;
    ManualTimers timers;  // the deferred checks wait until a test steps them
    FakeVault vault;
    FakeLifecycle lifecycle;
};

TEST_F(HomeShellTest, FourTabsInOrderStartingWithTheVault) {
    HomeShell shell(vault.hooks(), lifecycle, nullptr, timers);
    QStringList labels;
    for (int i = 0; i < kHomeTabCount; ++i)
        labels << shell.navigationBar()->destination(i)->text();
    EXPECT_EQ(labels, (QStringList{"Tresor", "OTP", "Generator", "Einstellungen"}));
    EXPECT_EQ(shell.selectedIndex(), 0);
    EXPECT_EQ(shell.navigationBar()->selectedIndex(), 0);
}

TEST_F(HomeShellTest, SwitchingTabsKeepsSearchTextAndScrollPosition) {
    QLineEdit* search = nullptr;
    QScrollArea* list = nullptr;
    // Registered before the shell is built, so that its vault tab comes from here. The captured
    // pointers hand the inner widgets to the test.
    Environment::current().part<HomeTabFactories>().set(HomeTab::vault, [&](QWidget* parent) {
        auto* page = new QWidget(parent);
        auto* layout = new QVBoxLayout(page);
        search = new QLineEdit(page);
        list = new QScrollArea(page);
        auto* content = new QWidget;
        // Far taller than the 720 pixel shell, so that 1200 is a valid scroll position. With less
        // content the scroll bar would clamp it, and the comparison below would fail.
        content->setMinimumHeight(5000);
        list->setWidget(content);
        layout->addWidget(search);
        layout->addWidget(list);
        return page;
    });
    HomeShell shell(vault.hooks(), lifecycle, nullptr, timers);
    shell.resize(480, 720);
    shell.show();
    QWidget* vaultPage = shell.page(0);
    // Ends the test here if the factory was not used, before the pointers are followed.
    ASSERT_TRUE(search && list);
    QTest::keyClicks(search, "bank");
    list->verticalScrollBar()->setValue(1200);

    // Through the navigation bar, as the user does it.
    QTest::mouseClick(shell.navigationBar()->destination(2), Qt::LeftButton);
    EXPECT_EQ(shell.selectedIndex(), 2);
    EXPECT_FALSE(vaultPage->isVisible());
    QTest::mouseClick(shell.navigationBar()->destination(0), Qt::LeftButton);

    // The same widget as before: the page was only hidden, not built again, which is why its text
    // and scroll position survive.
    EXPECT_EQ(shell.page(0), vaultPage);
    EXPECT_EQ(search->text(), "bank");
    EXPECT_EQ(list->verticalScrollBar()->value(), 1200);
    EXPECT_TRUE(vaultPage->isVisible());
}

TEST_F(HomeShellTest, LifecycleTable) {
    struct Case {
        AppLifecycleState state;
        bool unlocked;
        int locks;
        int clears;
    };
    using S = AppLifecycleState;
    const Case cases[] = {
        // Losing the focus leaves the vault open and the clipboard alone.
        {S::inactive, true, 0, 0},
        {S::hidden, true, 1, 1},
        {S::paused, true, 1, 1},
        {S::resumed, true, 0, 0},
        {S::detached, true, 0, 0},
        // Already locked (the shell is about to go): nothing more to lock.
        {S::hidden, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lifecycleStateName(c.state));
        // Hides the fixture's vault, so the counts start at zero in each row.
        FakeVault vault;
        vault.unlocked = c.unlocked;
        FakeLifecycle lifecycle;
        // Starts from a state other than the one under test, so that every row is a real change:
        // "resumed" is reached from "inactive", the others from "resumed".
        lifecycle.current = c.state == S::resumed ? S::inactive : S::resumed;
        HomeShell shell(vault.hooks(), lifecycle, nullptr, timers);
        lifecycle.set(c.state);
        EXPECT_EQ(vault.locks, c.locks);
        // In the last row the lock hook is not called again, yet the clipboard is still cleared.
        EXPECT_EQ(vault.clears, c.clears);
    }
}

TEST_F(HomeShellTest, NoLifecycleHandlingOnceTheShellIsGone) {
    { HomeShell shell(vault.hooks(), lifecycle, nullptr, timers); }
    // The lifecycle outlives the shell, so a listener left behind in it would now run on a
    // destroyed object.
    lifecycle.set(AppLifecycleState::hidden);
    EXPECT_EQ(vault.locks, 0);
    EXPECT_EQ(vault.clears, 0);
}

TEST_F(HomeShellTest, PointerDownInsideRestartsAutoLockKeysAndOtherWindowsDoNot) {
    QLineEdit* field = nullptr;
    Environment::current().part<HomeTabFactories>().set(HomeTab::vault, [&](QWidget* parent) {
        field = new QLineEdit(parent);
        return field;
    });
    HomeShell shell(vault.hooks(), lifecycle, nullptr, timers);
    shell.show();
    QWidget elsewhere;
    elsewhere.show();

    QTest::mouseClick(field, Qt::LeftButton);
    // At least one, as the number of reports for a single click is not fixed here.
    EXPECT_GE(vault.activity, 1);
    // The base for the rest: typing, moving the pointer and clicking in another window must add
    // nothing to it.
    const int afterClick = vault.activity;
    QTest::keyClicks(field, "abc");
    QTest::mouseMove(field, QPoint(5, 5));
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_EQ(vault.activity, afterClick);
}

// A stand-in for the start gate: the home shell while unlocked, the unlock screen otherwise.
class GateStandIn : public QStackedWidget {
public:
    GateStandIn(FakeVault& vault, AppLifecycle& lifecycle, Timers& timers)
        : vault_(vault), lifecycle_(lifecycle), timers_(timers) {
        unlockScreen_ = new QLabel("unlock", this);
        addWidget(unlockScreen_);
        rebuild();
    }
    // Acts only when the screen and the vault disagree, so calling it again without a change does
    // nothing.
    void rebuild() {
        if (vault_.unlocked && !home_) {
            auto hooks = vault_.hooks();
            // Wraps the vault's own lock hook. The lock has to come first, because rebuild decides
            // by the state it leaves behind.
            hooks.lockAll = [this, lock = hooks.lockAll] {
                lock();
                rebuild();
            };
            home_ = new HomeShell(hooks, lifecycle_, this, timers_);
            addWidget(home_);
            setCurrentWidget(home_);
        } else if (!vault_.unlocked && home_) {
            setCurrentWidget(unlockScreen_);
            // The shell itself calls the lock hook that leads here. Deleting it at once would
            // destroy it in the middle of its own call.
            home_->deleteLater();
            // Forgotten at once, though the shell lives until the delete is delivered, so a second
            // rebuild does not handle it again.
            home_ = nullptr;
        }
    }
    bool showsUnlockScreen() const { return currentWidget() == unlockScreen_; }

private:
    FakeVault& vault_;
    AppLifecycle& lifecycle_;
    Timers& timers_;
    QLabel* unlockScreen_;
    HomeShell* home_ = nullptr;
};

TEST_F(HomeShellTest, HidingTheWindowLocksAndShowsTheUnlockScreen) {
    enum class How { closeToTray, minimise };
    // Everything is built anew for each way of hiding, since the first one leaves the vault
    // locked.
    for (How how : {How::closeToTray, How::minimise}) {
        SCOPED_TRACE(how == How::closeToTray ? "close to tray" : "minimise");
        FakeVault vault;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QtWindowManager windowManager(&window, [] {});
        WindowLifecycle lifecycle(&window);
        FakeTrayManager tray;
        ChannelMessenger messenger;
        ManualTimers timers;
        TrayWindowController controller(windowManager, tray, messenger, nullptr, timers);
        // The layout makes the gate a child of the window, which then deletes it.
        auto* gate = new GateStandIn(vault, lifecycle, timers);
        layout->addWidget(gate);
        runTask(controller.initDesktopWindow());
        // The controller shows the window during its set-up; without that, there would be nothing
        // to hide below.
        ASSERT_TRUE(window.isVisible());
        ASSERT_FALSE(gate->showsUnlockScreen());

        if (how == How::closeToTray)
            window.close();
        else
            window.showMinimized();
        // Exactly one lock, checked before any further events run: the vault must be locked by the
        // time the close or minimise call returns.
        EXPECT_EQ(vault.locks, 1);
        EXPECT_EQ(vault.clears, 1);
        EXPECT_TRUE(gate->showsUnlockScreen());

        // Bringing the window back from the tray must not bring back the vault.
        tray.send(TrayEvent::leftMouseDown);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(gate->showsUnlockScreen());
        EXPECT_TRUE(windowManager.isAlwaysOnTop());
        timers.advance(std::chrono::seconds(1));  // the always-on-top pulse ends without another lock
        EXPECT_FALSE(windowManager.isAlwaysOnTop());
        EXPECT_EQ(vault.locks, 1);
    }
}

TEST_F(HomeShellTest, DeferredChecks) {
    struct Case {
        const char* name;
        bool destroyShell;         // locked: the start gate replaced the shell
        bool lockedButShellAlive;  // locked, the shell not yet replaced
        // No value means that the preference is not stored, which counts as switched on.
        std::optional<bool> autoUpdateCheck;
        bool updateCheckFails;
        bool lockDuringUpdateCheck;
        int updateChecks;
        int prompts;
    };
    // A failed update check still leads to the prompt, and switching the check off skips only the
    // check. A lock stops whatever has not yet run: both during the wait, only the prompt during
    // the check.
    const Case cases[] = {
        {"shown", false, false, std::nullopt, false, false, 1, 1},
        {"auto update check on", false, false, true, false, false, 1, 1},
        {"auto update check off", false, false, false, false, false, 0, 1},
        {"update check fails", false, false, std::nullopt, true, false, 1, 1},
        {"locked within the wait, shell gone", true, false, std::nullopt, false, false, 0, 0},
        {"locked within the wait, shell still there", false, true, std::nullopt, false, false, 0, 0},
        {"locked during the update check", false, false, std::nullopt, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVault vault;
        FakeLifecycle lifecycle;
        // The store is shared by all the cases, so a setting of an earlier one has to go.
        prefs->values.clear();
        if (c.autoUpdateCheck)
            prefs->values["auto_update_check"] = *c.autoUpdateCheck;
        int updateChecks = 0;
        QList<QWidget*> prompted;
        // Set again for each case, as it refers to that case's counter and vault.
        Environment::current().part<DeferredStartupChecks::Hooks>().updateCheck =
            [&](QWidget*, std::function<bool()>) -> QCoro::Task<void> {
            // Counted before the possible failure, so the failing case expects 1 as well.
            ++updateChecks;
            // Locks in the middle of the run, which must therefore ask for the state again before
            // it prompts.
            if (c.lockDuringUpdateCheck)
                vault.unlocked = false;
            if (c.updateCheckFails)
                throw std::runtime_error("Update-Server nicht erreichbar");
            co_return;
        };
        Environment::current().part<DeferredStartupChecks::Hooks>().extensionPrompt =
            [&](QWidget* shell, std::function<bool()>) { prompted << shell; };
        // The shell's own run waits on timers nobody steps; the run under test has its own.
        auto shell = std::make_unique<HomeShell>(vault.hooks(), lifecycle, nullptr, timers);
        // Kept only to compare addresses, as the shell may be destroyed before the checks below.
        QWidget* shellWidget = shell.get();
        ManualTimers runTimers;
        // Runs up to its wait on the timers and stays there, so what follows happens within the
        // wait.
        auto run = DeferredStartupChecks::_runDeferredStartupChecks(shell.get(), runTimers);
        if (c.destroyShell)
            shell.reset();
        if (c.lockedButShellAlive)
            vault.unlocked = false;
        // One millisecond short of the delay nothing may have run; the last millisecond then ends
        // the wait exactly at its limit.
        runTimers.advance(DeferredStartupChecks::kDelay - 1ms);
        EXPECT_EQ(updateChecks, 0);  // not before the wait is over
        EXPECT_EQ(prompted.size(), 0);
        runTimers.advance(1ms);
        // Waits for the run to end. The failure of the update check must not come out here, as
        // that would end the test.
        runTask(std::move(run));
        EXPECT_EQ(updateChecks, c.updateChecks);
        // Stops here on a wrong count, since first() must not be called on an empty list.
        ASSERT_EQ(prompted.size(), c.prompts);
        if (c.prompts) {
            EXPECT_EQ(prompted.first(), shellWidget);
        }
    }
}

}  // namespace

/*
 * Checks how the tray window controller behaves by running it against in-memory fakes and then
 * reading the state and call log those fakes recorded. A typical test prepares the fakes, runs
 * `initDesktopWindow()` to its end with `runTask`, triggers a close, tray, suspend or sleep event
 * and compares the result. The fixture builds its controller on the first call of `controller()`,
 * so whatever set-up should already see must be set on the fakes before that call. Table tests
 * instead make new fakes and a new controller for each row, under the same names as the fixture's
 * members. Work that finishes later is reached by stepping the manual timers or by waiting on a
 * condition.
 */
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/FakeLoginManager.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/FakeWindowManager.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/PowerChannel.h"
#include "app/platform/power/SuspendForwarder.h"
#include "app/shell/window/TrayWindowController.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lockmere;
using lockmere::test::drainEvents;
using lockmere::test::runTask;
using lockmere::test::waitUntil;

namespace {

// Stands in for a store whose reads fail: each read throws, while writes and removals are accepted
// and dropped.
class UnreadablePreferences final : public Preferences {
public:
    std::optional<QVariant> value(const QString&) const override { throw std::runtime_error("store unreadable"); }
    void setValue(const QString&, const QVariant&) override {}
    void remove(const QString&) override {}
};

// True when `task` fails. (waitFor of this QCoro version never returns for a failing task.)
QCoro::Task<bool> failsWith(QCoro::Task<void> task) {
    // Turns the failure into a value, so a table row can compare it with its own expectation. An
    // exception not derived from `std::exception` passes through and surfaces from `runTask`.
    try {
        co_await std::move(task);
    } catch (const std::exception&) {
        co_return true;
    }
    co_return false;
}

class TrayWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_shared<MemoryPreferences>();
        // The store is shared with the environment, so a test can still write to `prefs->values`
        // after this point, as long as it does so before the initialisation that reads it.
        Environment::current().preferences = prefs;
    }
    void TearDown() override {
        // One second is well past the 100 ms pulse. The drain afterwards lets the resumed
        // coroutine finish while the fakes it works on still exist, since the members are
        // destroyed after TearDown.
        timers.advance(std::chrono::seconds(1));  // a running always-on-top pulse ends
        drainEvents();
    }

    // Builds the controller on first use and returns the same one afterwards. The lock callback
    // counts into `locks`, which is how tests see that the vaults would have been locked.
    TrayWindowController& controller() {
        if (!controller_) {
            controller_ = std::make_unique<TrayWindowController>(window, tray, messenger, nullptr, timers);
            controller_->setLockCallback([this] { ++locks; });
        }
        return *controller_;
    }

    // Gives back the result of `send`, which the tests read as whether a handler was registered:
    // false before initialisation and after the controller is destroyed, true in between.
    bool sendSuspend() { return messenger.send(kPowerChannelName, StandardMessageCodec::encodeText(kSuspendMessage)); }

    std::shared_ptr<MemoryPreferences> prefs;
    FakeWindowManager window;
    FakeTrayManager tray;
    ChannelMessenger messenger;
    int locks = 0;
    ManualTimers timers;
    // Declared last so that it is destroyed first, while the window, tray, messenger and timers it
    // was given are still alive.
    std::unique_ptr<TrayWindowController> controller_;
};

TEST_F(TrayWindowControllerTest, InitSetsUpWindowTrayAndPowerChannel) {
    // Both flags start out set, so finding them false below proves that initialisation cleared
    // them.
    window.maximized = true;
    window.minimized = true;
    runTask(controller().initDesktopWindow());

    EXPECT_TRUE(controller().isInitialised());
    EXPECT_TRUE(controller().hasTray());
    EXPECT_EQ(window.size, QSize(480, 720));
    EXPECT_EQ(window.minimumSize, QSize(380, 560));
    EXPECT_EQ(window.title, "Lockmere");
    EXPECT_TRUE(window.centered);
    EXPECT_FALSE(window.maximized);
    EXPECT_FALSE(window.minimized);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    EXPECT_TRUE(window.preventClose);
    // Size before centring, centring before the window is shown.
    EXPECT_LT(window.log.indexOf("setSize"), window.log.indexOf("center"));
    EXPECT_LT(window.log.indexOf("center"), window.log.indexOf("show"));

    EXPECT_TRUE(tray.shown);
    EXPECT_TRUE(tray.iconPath.endsWith("/data/assets/icons/app_icon.ico"));
    EXPECT_EQ(tray.toolTip, "Lockmere — Passwort-Manager");
    // Asserted rather than expected, because the lines below index into the menu and must not run
    // with fewer entries.
    ASSERT_EQ(tray.menu.size(), 3);
    EXPECT_EQ(tray.menu[0].key, "show");
    EXPECT_EQ(tray.menu[0].label, "Öffnen");
    EXPECT_TRUE(tray.menu[1].isSeparator());
    EXPECT_EQ(tray.menu[2].key, "quit");
    EXPECT_EQ(tray.menu[2].label, "Beenden");
    EXPECT_TRUE(messenger.hasHandler(kPowerChannelName));
}

TEST_F(TrayWindowControllerTest, StartMinimisedOnlyWithATray) {
    struct Case {
        const char* name;
        std::optional<QVariant> preference;
        bool trayAvailable;
        bool unreadable;
        bool expectVisible;
    };
    // The window stays hidden for just one combination: a stored boolean true together with an
    // available tray. The text "ja" matters because `QVariant::toBool()` would turn it into true,
    // so the stored type has to be checked and not merely converted.
    const Case cases[] = {
        {"absent", std::nullopt, true, false, true},
        {"false", QVariant(false), true, false, true},
        {"true", QVariant(true), true, false, false},
        {"true without tray", QVariant(true), false, false, true},
        {"not a boolean", QVariant(QStringLiteral("ja")), true, false, true},
        {"store unreadable", std::nullopt, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These hide the fixture's members of the same name, so no row sees what an earlier one
        // left behind.
        FakeWindowManager window;
        FakeTrayManager tray;
        ChannelMessenger messenger;
        auto prefs = std::make_shared<MemoryPreferences>();
        if (c.preference)
            prefs->values["desktop_start_minimized_to_tray"] = *c.preference;
        // The read throws in this row, and `runTask` would rethrow anything that escaped, so the
        // row also shows that initialisation survives an unreadable store.
        if (c.unreadable)
            Environment::current().preferences = std::make_shared<UnreadablePreferences>();
        else
            Environment::current().preferences = prefs;
        tray.available = c.trayAvailable;
        TrayWindowController controller(window, tray, messenger);
        runTask(controller.initDesktopWindow());
        EXPECT_EQ(window.visible, c.expectVisible);
        EXPECT_EQ(window.skipTaskbar, !c.expectVisible);
        EXPECT_TRUE(controller.isInitialised());
    }
}

TEST_F(TrayWindowControllerTest, SecondInitDoesNothing) {
    runTask(controller().initDesktopWindow());
    const QStringList logAfterFirst = window.log;
    // Changed by hand, behind the controller's back: a second initialisation that showed the
    // window again would turn it back to true.
    window.visible = false;
    runTask(controller().initDesktopWindow());
    EXPECT_EQ(window.log, logAfterFirst);
    EXPECT_FALSE(window.visible);

    // One close, one hide: the close handler was connected once.
    window.visible = true;
    window.log.clear();
    window.pressCloseButton();
    EXPECT_EQ(window.log.count("hide"), 1);
}

TEST_F(TrayWindowControllerTest, CloseHidesToTrayOnlyWhileNotQuitting) {
    runTask(controller().initDesktopWindow());
    window.pressCloseButton();
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(window.skipTaskbar);
    EXPECT_FALSE(window.destroyed);
    EXPECT_TRUE(tray.shown);

    tray.send(TrayEvent::leftMouseDown);
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(window.skipTaskbar);

    tray.send(TrayEvent::menuItemClick, "quit");
    // Quitting may finish after the menu click has returned, so the test processes events until
    // the window is gone.
    ASSERT_TRUE(waitUntil([&] { return window.destroyed; }));
    EXPECT_TRUE(controller().isQuitting());
    EXPECT_TRUE(tray.destroyed);

    // The close event raised while the window goes away hides nothing any more.
    window.log.clear();
    window.pressCloseButton();
    EXPECT_FALSE(window.log.contains("hide"));
    // Tray events after quitting are no longer listened to.
    tray.send(TrayEvent::leftMouseDown);
    EXPECT_FALSE(window.log.contains("show"));
}

TEST_F(TrayWindowControllerTest, WithoutTrayTheCloseButtonQuits) {
    struct Case {
        const char* name;
        bool available;
        bool failSetIcon;
    };
    // The tray can be missing in two ways: it reports itself unavailable, or it reports itself
    // available and then fails on its icon. Both must end with `hasTray()` false and
    // initialisation still succeeding.
    for (const Case& c : {Case{"no tray host", false, false}, Case{"icon cannot be set", true, true}}) {
        SCOPED_TRACE(c.name);
        FakeWindowManager window;
        FakeTrayManager tray;
        ChannelMessenger messenger;
        tray.available = c.available;
        tray.failSetIcon = c.failSetIcon;
        TrayWindowController controller(window, tray, messenger);
        runTask(controller.initDesktopWindow());
        EXPECT_TRUE(controller.isInitialised());
        EXPECT_FALSE(controller.hasTray());
        window.pressCloseButton();
        ASSERT_TRUE(waitUntil([&] { return window.destroyed; }));
        EXPECT_FALSE(window.log.contains("hide"));
    }
}

TEST_F(TrayWindowControllerTest, StartMinimisedButTrayFailsShowsTheWindow) {
    prefs->values["desktop_start_minimized_to_tray"] = true;
    // The tray still reports itself available here, so availability alone must not decide that the
    // window stays hidden. Otherwise the user would have neither a window nor an icon to bring it
    // back.
    tray.failSetIcon = true;
    runTask(controller().initDesktopWindow());
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(window.skipTaskbar);
}

TEST_F(TrayWindowControllerTest, TrayEvents) {
    runTask(controller().initDesktopWindow());
    window.pressCloseButton();

    struct Case {
        const char* name;
        TrayEvent event;
        QString key;
        bool restores;
        int popUps;
    };
    // Only the press of a button acts and the release does nothing, so a full click restores the
    // window or opens the menu once.
    const Case cases[] = {
        {"left down", TrayEvent::leftMouseDown, {}, true, 0},
        {"left up", TrayEvent::leftMouseUp, {}, false, 0},
        {"right down", TrayEvent::rightMouseDown, {}, false, 1},
        {"right up", TrayEvent::rightMouseUp, {}, false, 0},
        {"menu show", TrayEvent::menuItemClick, "show", true, 0},
        {"menu unknown", TrayEvent::menuItemClick, "other", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, since an earlier row may have shown the window or opened the menu.
        window.visible = false;
        tray.menuPopUps = 0;
        tray.send(c.event, c.key);
        EXPECT_EQ(window.visible, c.restores);
        EXPECT_EQ(tray.menuPopUps, c.popUps);
        EXPECT_FALSE(window.destroyed);
    }
}

TEST_F(TrayWindowControllerTest, RestorePulsesAlwaysOnTop) {
    runTask(controller().initDesktopWindow());
    window.pressCloseButton();
    window.log.clear();
    // A QCoro task starts running at once and goes on until it first has to wait, so the first
    // four calls are already logged when this line returns.
    QCoro::Task<void> restoring = controller().restoreWindow();
    EXPECT_EQ(window.log, (QStringList{"show", "setSkipTaskbar(false)", "setAlwaysOnTop(true)", "focus"}));
    // Stops 1 ms short of the end: at 99 ms the window must still be on top, and the next
    // millisecond makes the timer due.
    timers.advance(std::chrono::milliseconds(99));
    EXPECT_TRUE(window.alwaysOnTop) << "the pulse lasts 100 ms";
    timers.advance(std::chrono::milliseconds(1));
    runTask(std::move(restoring));
    EXPECT_EQ(window.log,
              (QStringList{"show", "setSkipTaskbar(false)", "setAlwaysOnTop(true)", "focus", "setAlwaysOnTop(false)"}));
    EXPECT_FALSE(window.alwaysOnTop);
}

TEST_F(TrayWindowControllerTest, SuspendLocksWhateverTheWindowSetUpReached) {
    struct Case {
        const char* name;
        bool trayAvailable;
        bool failSetIcon;
        bool failWindow;
    };
    // The last row is the hard one: initialisation itself fails, yet the suspend message must
    // still find a handler and lock.
    const Case cases[] = {
        {"with tray", true, false, false},
        {"without tray host", false, false, false},
        {"tray icon failing", true, true, false},
        {"window set-up failing", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowManager window;
        FakeTrayManager tray;
        ChannelMessenger messenger;
        tray.available = c.trayAvailable;
        tray.failSetIcon = c.failSetIcon;
        window.failInitialization = c.failWindow;
        int locks = 0;
        TrayWindowController controller(window, tray, messenger);
        controller.setLockCallback([&] { ++locks; });
        // The outcome is compared in both directions: the failing window must make initialisation
        // fail, and the tray problems must not.
        EXPECT_EQ(runTask(failsWith(controller.initDesktopWindow())), c.failWindow);
        EXPECT_TRUE(messenger.send(kPowerChannelName, StandardMessageCodec::encodeText("suspend")));
        EXPECT_EQ(locks, 1);
    }
}

TEST_F(TrayWindowControllerTest, SuspendBeforeTheChannelExistsDoesNothing) {
    // The fixture has not built its controller yet, so nothing listens on the channel and the
    // message is dropped.
    EXPECT_FALSE(sendSuspend());
    runTask(controller().initDesktopWindow());
    // Not kept for later either.
    EXPECT_EQ(locks, 0);
    EXPECT_TRUE(sendSuspend());
    EXPECT_EQ(locks, 1);
}

TEST_F(TrayWindowControllerTest, OnlyTheSuspendTextLocks) {
    runTask(controller().initDesktopWindow());
    // Near misses of the expected message: different case, another word, empty text, a null value,
    // and the right letters without the codec's encoding.
    const QByteArray others[] = {
        StandardMessageCodec::encodeText("Suspend"),
        StandardMessageCodec::encodeText("resume"),
        StandardMessageCodec::encodeText(""),
        StandardMessageCodec::encodeNull(),
        QByteArray("suspend"),  // raw bytes, not encoded
    };
    for (const QByteArray& message : others)
        messenger.send(kPowerChannelName, message);
    EXPECT_EQ(locks, 0);

    // With an empty callback the message still counts as handled, but there is nothing to call and
    // the count stays at 0.
    controller().setLockCallback({});
    EXPECT_TRUE(sendSuspend());
    EXPECT_EQ(locks, 0);
}

// Logind's announcement reaches the controller as a signal: the vaults are locked while the
// sleep delay lock still holds, once however often the forwarder is followed, whether or not
// the window set-up ran, and not after the controller is gone.
TEST_F(TrayWindowControllerTest, ForwardedSuspendLocksBeforeTheSleepLockEnds) {
    auto manager = std::make_shared<FakeLoginManager>();
    SuspendForwarder forwarder(manager);
    forwarder.start();
    // Starts at -1 so that a callback that did not run cannot be mistaken for one that ran with 0
    // locks held.
    int heldWhileLocking = -1;
    controller().setLockCallback([&] {
        ++locks;
        heldWhileLocking = *manager->held;
    });
    controller().lockOnSuspend(forwarder);
    // Following the same forwarder twice must not connect twice, or the one announcement below
    // would count 2 locks.
    controller().lockOnSuspend(forwarder);

    manager->announceSleep(true);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(heldWhileLocking, 1);
    EXPECT_EQ(*manager->held, 0);

    manager->announceSleep(false);
    // The power channel now has its handler as well, yet the next announcement must add exactly
    // one lock, taking the count from 1 to 2.
    runTask(controller().initDesktopWindow());
    manager->announceSleep(true);
    EXPECT_EQ(locks, 2);

    manager->announceSleep(false);
    // The forwarder outlives the controller here. The next announcement must not reach the
    // destroyed object, and the sleep lock must still be given up with nobody left to lock.
    controller_.reset();
    manager->announceSleep(true);
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(*manager->held, 0);
}

TEST_F(TrayWindowControllerTest, DestroyedControllerLeavesNoHandler) {
    runTask(controller().initDesktopWindow());
    // Destroying the controller has to take its handler off the messenger, which lives on; a
    // handler left behind would refer to an object that is gone.
    controller_.reset();
    EXPECT_FALSE(sendSuspend());
}

}  // namespace

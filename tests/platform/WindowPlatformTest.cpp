/*
 * Exercises the window and tray classes with real widgets. WindowLifecycle folds visibility,
 * minimising and Qt's application state into one AppLifecycleState; QtWindowManager carries out
 * window commands and decides what a close does; QtTrayManager reports by exception that no icon
 * can be set. Listeners are connected before the step under test, because a list of states or a
 * signal spy sees only what happens afterwards. Calls that return a task are driven to their end
 * with runTask.
 */
#include "app/platform/ui/QtTrayManager.h"
#include "app/platform/ui/QtWindowManager.h"
#include "app/platform/ui/WindowLifecycle.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lockmere;
using lockmere::test::runTask;

namespace {

using S = AppLifecycleState;

TEST(WindowLifecycleTest, StateFromWindowAndApplication) {
    struct Case {
        bool shown;
        bool minimized;
        Qt::ApplicationState application;
        S expected;
    };
    // The window outranks the application: hidden or minimised, it gives S::hidden even while the
    // application is active, as in {true, true, Qt::ApplicationActive}. The application state
    // decides only for a window that is shown and not minimised.
    const Case cases[] = {
        {true, false, Qt::ApplicationActive, S::resumed}, {true, false, Qt::ApplicationInactive, S::inactive},
        {false, false, Qt::ApplicationActive, S::hidden}, {false, false, Qt::ApplicationInactive, S::hidden},
        {true, true, Qt::ApplicationActive, S::hidden},   {true, true, Qt::ApplicationInactive, S::hidden},
        {true, false, Qt::ApplicationHidden, S::hidden},  {true, false, Qt::ApplicationSuspended, S::paused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << c.minimized << c.application);
        EXPECT_EQ(WindowLifecycle::stateFor(c.shown, c.minimized, c.application), c.expected);
    }
}

TEST(WindowLifecycleTest, HidingAndMinimisingTheWindowReportHidden) {
    QWidget window;
    WindowLifecycle lifecycle(&window);
    QList<S> seen;
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, [&](S s) { seen << s; });
    EXPECT_EQ(lifecycle.state(), S::hidden);

    window.show();
    // Ends the test on failure, since last() must not be called on an empty list. The state itself
    // is left open: resumed or inactive depends on whether the desktop has activated the
    // application.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_NE(seen.last(), S::hidden);

    window.hide();
    EXPECT_EQ(seen.last(), S::hidden);
    window.show();
    EXPECT_NE(seen.last(), S::hidden);

    // Counted from here to measure the minimising alone: however many events Qt sends for it,
    // listeners may hear of one change.
    const qsizetype before = seen.size();
    window.showMinimized();
    EXPECT_EQ(seen.last(), S::hidden);
    EXPECT_EQ(seen.size(), before + 1);  // once per change
    window.showNormal();
    EXPECT_NE(seen.last(), S::hidden);
}

TEST(QtWindowManagerTest, CloseButtonOnlyAsksWhilePreventCloseIsOn) {
    QWidget window;
    int quits = 0;
    QtWindowManager manager(&window, [&] { ++quits; });
    QSignalSpy closeRequests(&manager, &WindowManager::closeRequested);
    window.show();

    window.close();  // prevent-close off: closes
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closeRequests.size(), 0);

    window.show();
    manager.setPreventClose(true);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closeRequests.size(), 1);

    // Qt would otherwise quit by itself when the last window closes, past the callback that
    // destroy() is expected to run exactly once. Prevent-close stays on from here to the end, so
    // it is destroy() that lets the last close through.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    runTask(manager.destroy());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.close();  // the window going away is not turned into a request
    EXPECT_EQ(closeRequests.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(QtWindowManagerTest, GeometryAndRestore) {
    QWidget window;
    QtWindowManager manager(&window, [] {});
    manager.setSize({480, 720});
    manager.setMinimumSize({380, 560});
    manager.setTitle("Lockmere");
    manager.center();
    EXPECT_EQ(window.size(), QSize(480, 720));
    EXPECT_EQ(window.minimumSize(), QSize(380, 560));
    EXPECT_EQ(window.windowTitle(), "Lockmere");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Integer halves may differ by one pixel. On a screen 1281 wide starting at 0 the centre is
    // 640; a 480 wide window placed at 400 spans 400 to 879, and its centre rounds down to 639.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - available.center().x()), 1);

    window.showMinimized();
    EXPECT_TRUE(manager.isMinimized());
    manager.show();  // brings a minimised window back, not just "shown"
    EXPECT_FALSE(manager.isMinimized());
    EXPECT_TRUE(manager.isVisible());
}

// The tray and the bridge wait for the window's first frame: the wait ends once a shown window
// has painted, and holds nobody while the window is hidden.
TEST(QtWindowManagerTest, WaitUntilPaintedEndsOnceTheShownWindowHasPainted) {
    struct CountingWidget : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    CountingWidget window;
    QtWindowManager manager(&window, [] {});
    test::runTask(manager.waitUntilPainted());
    EXPECT_EQ(window.paints, 0) << "a hidden window is not waited for";

    manager.show();
    test::runTask(manager.waitUntilPainted());
    EXPECT_GE(window.paints, 1);
}

// Bringing the window to the front must not hide it for a moment: the lifecycle would take that
// for the user hiding the program and lock every vault.
TEST(QtWindowManagerTest, AlwaysOnTopPulseKeepsTheWindowShown) {
    QWidget window;
    QtWindowManager manager(&window, [] {});
    manager.show();
    // Created after the window is shown, so seen holds only changes made by the pulse. Changing a
    // widget's flags through QWidget::setWindowFlag hides it, which would show up here as
    // S::hidden; a change between active and inactive is allowed.
    WindowLifecycle lifecycle(&window);
    QList<S> seen;
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, [&](S s) { seen << s; });

    manager.setAlwaysOnTop(true);
    EXPECT_TRUE(manager.isAlwaysOnTop());
    manager.focus();
    manager.setAlwaysOnTop(false);
    EXPECT_FALSE(manager.isAlwaysOnTop());
    EXPECT_FALSE(seen.contains(S::hidden));
    EXPECT_TRUE(window.isVisible());
}

TEST(QtTrayManagerTest, NoTrayHostMeansNoIcon) {
    QtTrayManager tray;
    if (tray.isAvailable())
        GTEST_SKIP() << "this desktop has a tray host";
    bool failed = false;
    // The lambda is a coroutine whose captures live in the closure object, so attempt must stay
    // alive until runTask returns.
    auto attempt = [&]() -> QCoro::Task<void> {
        try {
            co_await tray.setIcon("/nonexistent/app_icon.ico");
        } catch (const std::exception&) {
            failed = true;
        }
    };
    runTask(attempt());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(QtTrayManager::fallbackIcon().isNull());
}

}  // namespace

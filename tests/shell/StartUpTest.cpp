/*
 * Runs the program's start sequence against a bare host widget, with the process-wide Environment
 * filled from a temporary vault folder, in-memory preferences and an in-memory protected store.
 * The replaceable steps and the preferences write into one shared log, so the order of steps and
 * preference accesses can be compared by position. Each test sets its failures first, runs the
 * start to its end, then looks through the returned scope at the screen, the theme and the vault
 * state. The last test puts the default steps in place of the recording ones.
 */
#include "app/core/storage/VaultPaths.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/FakeWindowManager.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/PowerChannel.h"
#include "app/platform/ui/PlatformUi.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/frame/VaultApp.h"
#include "app/shell/startup/StartUp.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/ThemeController.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lockmere {
namespace {

using test::runTask;

// Preferences that write down every key read and written, and can fail on one key.
class RecordingPreferences final : public Preferences {
public:
    // The log is borrowed, not owned: the recorded steps of the fixture append to the same list.
    explicit RecordingPreferences(QStringList* log) : log_(log) {}
    std::optional<QVariant> value(const QString& key) const override {
        *log_ << "read " + key;
        if (key == failingKey)
            throw std::runtime_error("preferences store unreadable");
        return inner.value(key);
    }
    void setValue(const QString& key, const QVariant& value) override {
        *log_ << "write " + key;
        inner.setValue(key, value);
    }
    // Passed on without a log entry, unlike reads and writes.
    void remove(const QString& key) override { inner.remove(key); }

    // Public so that a test can look at the stored keys without adding a "read" entry to the log.
    MemoryPreferences inner;
    // Only reading this key throws; writing it still works.
    QString failingKey;

private:
    QStringList* log_;
};

class StartUpTest : public ::testing::Test {
protected:
    // Also called by hand between the cases of one test: it replaces the preferences, the
    // protected store and the host, while the vault folder stays the same.
    void SetUp() override {
        ASSERT_TRUE(vaultFolder.isValid());
        Environment::current().vaultFolder = vaultFolder.path();
        prefs = std::make_shared<RecordingPreferences>(&log);
        Environment::current().preferences = prefs;
        Environment::current().protectedStore = std::make_shared<MemoryProtectedStore>();
        host = std::make_unique<QWidget>();
        host->resize(480, 800);
    }
    void TearDown() override {
        host.reset();
        // Objects given to deleteLater wait for an event loop, and none runs after the test.
        // Delivering the deletes here ends them while the fixture's members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Steps that only write down that they ran.
    StartUpSteps recordingSteps() {
        StartUpSteps steps;
        // Nothing is awaited inside, so the body has run when the call returns. A throw is kept in
        // the task and comes out where the task is awaited.
        steps.initDesktopWindow = [this](QWidget*) -> QCoro::Task<void> {
            // Written before the possible throw, so a failed step still counts as one that ran.
            log << "window";
            if (windowFails)
                throw std::runtime_error("no window manager");
            co_return;
        };
        steps.setLockCallback = [this](std::function<void()> callback) {
            log << "lock callback";
            // Kept so that a test can play the window controller and call it.
            lockCallback = std::move(callback);
        };
        steps.startBrowserBridge = [this](VaultService&, BiometricKeyService&) -> QCoro::Task<void> {
            log << "bridge";
            if (bridgeFails)
                throw std::runtime_error("port in use");
            co_return;
        };
        return steps;
    }

    // The screen the start gate shows under the root view in `scope`.
    static QWidget* gateScreen(ServiceScope* scope) {
        // A null result means that the child is no VaultApp, that the top page is no StartGate, or
        // that the gate shows nothing. One check for non-null therefore covers the whole chain.
        auto* app = qobject_cast<VaultApp*>(scope->child());
        if (!app)
            return nullptr;
        auto* gate = qobject_cast<StartGate*>(app->navigator()->currentPage());
        return gate ? gate->currentScreen() : nullptr;
    }

    QTemporaryDir vaultFolder;
    QStringList log;
    std::shared_ptr<RecordingPreferences> prefs;
    std::unique_ptr<QWidget> host;
    std::function<void()> lockCallback;
    bool windowFails = false;
    bool bridgeFails = false;
};

TEST_F(StartUpTest, StepsRunInOrderAndAnEmptyVaultFolderShowsTheSetupWizard) {
    ServiceScope* scope = runTask(runStartUp(host.get(), recordingSteps()));
    ASSERT_NE(scope, nullptr);
    // As a child of the host, the scope is deleted with it in TearDown.
    EXPECT_EQ(scope->parentWidget(), host.get());
    // Lets events still pending run before the log is read, as the first-open date need not be
    // written by the time the task ends.
    test::drainEvents();

    // A missing entry gives -1. The first entry is checked to be at 0 or later and each one must
    // lie before the next, so a gap fails too: without "window", the lock callback's position
    // would have to be below -1.
    const auto at = [&](const QString& entry) { return log.indexOf(entry); };
    ASSERT_GE(at("read theme_mode"), 0);
    EXPECT_LT(at("read theme_mode"), at("read sync_active_provider"));
    EXPECT_LT(at("read sync_active_provider"), at("lock callback"));
    EXPECT_LT(at("lock callback"), at("window"));
    EXPECT_LT(at("window"), at("bridge"));
    EXPECT_LT(at("bridge"), at("write review_first_open_date"));

    EXPECT_NE(qobject_cast<SetupWizard*>(gateScreen(scope)), nullptr);
    // No theme is stored in the fresh preferences, so this is the default.
    EXPECT_EQ(scope->themeController().themeMode(), ThemeModeOption::dark);

    // The lock callback the window controller got locks every vault. (Unlocked without data:
    // the gate then keeps the unlock screen.)
    ASSERT_TRUE(lockCallback);
    scope->vaultService().setVaultState(VaultState::unlocked);
    lockCallback();
    EXPECT_NE(scope->vaultService().state(), VaultState::unlocked);
}

TEST_F(StartUpTest, FailingWindowSetUpOrBridgeStillShowsTheRoot) {
    struct Case {
        bool windowFails;
        bool bridgeFails;
    };
    // Both steps working is the case of the test above.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(QStringLiteral("window %1, bridge %2").arg(c.windowFails).arg(c.bridgeFails).toStdString());
        // Without this, a "bridge" entry of the case before would satisfy the check below.
        log.clear();
        // Fresh preferences, so that the first-open date written by an earlier case cannot pass
        // for this one's.
        SetUp();
        lockCallback = {};
        windowFails = c.windowFails;
        bridgeFails = c.bridgeFails;
        ServiceScope* scope = runTask(runStartUp(host.get(), recordingSteps()));
        ASSERT_NE(scope, nullptr);
        EXPECT_NE(gateScreen(scope), nullptr);
        EXPECT_TRUE(lockCallback) << "suspend must still lock after a failed window set-up";
        EXPECT_TRUE(log.contains("bridge")) << "a failed window set-up does not stop the bridge";
        // Waited for, since the write may come after the start task has ended.
        EXPECT_TRUE(test::waitUntil([&] { return prefs->inner.contains(QStringLiteral("review_first_open_date")); }));
    }
}

TEST_F(StartUpTest, AnUnreadableThemePreferenceKeepsTheDarkThemeAndStartsAnyway) {
    // Set after SetUp made the preferences and before the start reads them.
    prefs->failingKey = QStringLiteral("theme_mode");
    ServiceScope* scope = runTask(runStartUp(host.get(), recordingSteps()));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->themeController().themeMode(), ThemeModeOption::dark);
    EXPECT_NE(gateScreen(scope), nullptr);
}

TEST_F(StartUpTest, PointerDownsRestartTheAutoLockTimerKeysDoNot) {
    ServiceScope* scope = runTask(runStartUp(host.get(), recordingSteps()));
    // The host has a window handle to send input to only once it is shown.
    host->show();
    VaultService& vault = scope->vaultService();
    vault.setVaultState(VaultState::unlocked);
    // Stopped whether or not unlocking started it, so an active timer below can only come from the
    // input sent after this.
    vault.autoLockTimer().stop();

    QTest::keyClick(host->windowHandle(), Qt::Key_A);
    EXPECT_FALSE(vault.autoLockTimer().isActive());
    // The point lies inside the 480 x 800 host.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_TRUE(vault.autoLockTimer().isActive());
}

// The real window, tray and power steps over fake window and tray managers whose set-up fails:
// the program still starts, and the power message "suspend" still locks the vault.
TEST_F(StartUpTest, DefaultStepsLockOnSuspendEvenWhenTheWindowSetUpFails) {
    auto window = std::make_shared<FakeWindowManager>();
    window->failInitialization = true;
    Environment::current().windowManager = window;
    Environment::current().trayManager = std::make_shared<FakeTrayManager>();
    StartUpSteps steps = StartUpSteps::defaults();
    // Left empty, so no real bridge is started by this test.
    steps.startBrowserBridge = {};
    ServiceScope* scope = runTask(runStartUp(host.get(), std::move(steps)));
    ASSERT_NE(scope, nullptr);
    EXPECT_NE(gateScreen(scope), nullptr);

    scope->vaultService().setVaultState(VaultState::unlocked);
    // Sent through the process-wide messenger. No events are run afterwards: the vault must be
    // locked by the time send returns.
    EXPECT_TRUE(ChannelMessenger::instance().send(kPowerChannelName, StandardMessageCodec::encodeText("suspend")));
    EXPECT_NE(scope->vaultService().state(), VaultState::unlocked);
}

}  // namespace
}  // namespace lockmere

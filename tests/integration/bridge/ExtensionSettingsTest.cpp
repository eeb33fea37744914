// The bridge's settings status line and dialog, and when the extension prompt comes and what its
// answers store.

#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeConfig.h"
#include "app/integration/bridge/screen/BridgeStatus.h"
#include "app/integration/bridge/screen/BridgeStatusDialog.h"
#include "app/integration/bridge/screen/ExtensionPrompt.h"
#include "app/integration/bridge/screen/ExtensionPromptDialog.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/RecordingUrlLauncher.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kHourMs = 3600LL * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

QString text(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

}  // namespace

TEST(BridgeStatusLine, ByStateRegistrationAndConnections) {
    struct Case {
        BridgeStatus status;
        const char* line;
    };
    // The values stand in the order running, port, registered, connections, as the expected lines
    // show. The port is left out of this line, and only a count of exactly 1 takes the singular
    // "Verbindung"; 0 and 2 both take the plural.
    const Case cases[] = {
        {{false, std::nullopt, false, 0}, "Nicht gestartet"},
        // Registered or not, a bridge that did not start says only that.
        {{false, std::nullopt, true, 3}, "Nicht gestartet"},
        {{true, 4242, true, 1}, "Aktiv • Browser registriert • 1 Verbindung"},
        {{true, 4242, true, 0}, "Aktiv • Browser registriert • 0 Verbindungen"},
        {{true, 4242, false, 2}, "Aktiv • NMH nicht gefunden • 2 Verbindungen"},
    };
    // The literals hold a bullet outside ASCII, so they are read as UTF-8; read as Latin-1, the
    // bullet would become several characters and no running case would match.
    for (const Case& c : cases)
        EXPECT_EQ(c.status.statusLine(), QString::fromUtf8(c.line));
}

TEST(BridgeStatusDialogTest, RowsAndHelpByState) {
    // Declared before the dialogs so that it outlives them: they are stack objects with this
    // window as parent, and a parent destroyed first would try to delete them.
    QWidget window;
    {
        // A default status counts as a bridge that is not started, not registered and without
        // connections.
        BridgeStatusDialog dialog(BridgeStatus{}, &window);
        EXPECT_EQ(text(&dialog, "bridgeState"), "Nicht gestartet");
        EXPECT_EQ(text(&dialog, "bridgeRegistration"), "Nicht registriert");
        EXPECT_EQ(text(&dialog, "bridgeConnections"), "0");
        EXPECT_TRUE(text(&dialog, "bridgeHelp").startsWith("Die Native-Host-Datei wurde nicht gefunden."));
        EXPECT_TRUE(text(&dialog, "bridgeHelp").contains("\nbrowser_extension/native_host/\n→ "));
    }
    {
        BridgeStatusDialog dialog(BridgeStatus{true, 51234, true, 2}, &window);
        EXPECT_EQ(text(&dialog, "bridgeState"), "Aktiv (Port 51234)");
        EXPECT_EQ(text(&dialog, "bridgeRegistration"), "Registriert");
        EXPECT_EQ(text(&dialog, "bridgeConnections"), "2");
        EXPECT_EQ(text(&dialog, "bridgeHelp"),
                  QStringLiteral("Die Browser-Erweiterung wurde automatisch registriert.\n\nInstalliere \"Lockmere "
                                 "Autofill\" aus dem Chrome Web Store oder Edge Add-ons Store, um Passwörter im "
                                 "Browser automatisch auszufüllen."));
    }
}

// Runs the prompt on preferences, a launcher and a clock that the test can inspect or set. A test
// moves the time by changing nowMs and the wait by advancing timers; neither moves the other.
class ExtensionPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = prefs;
        launcher = std::make_shared<RecordingUrlLauncher>();
        Environment::current().urlLauncher = launcher;
        // Reads nowMs at each call, so a later change to the member takes effect without setting
        // the clock again.
        Environment::current().clock = [this] { return nowMs; };
        window.resize(480, 800);
        window.show();
    }
    void TearDown() override {
        // Dialogs a test left open go here, while the preferences, launcher and timers of the
        // fixture still exist.
        for (auto* dialog : window.findChildren<QDialog*>())
            delete dialog;
    }
    // Runs one prompt through its wait.
    ExtensionPromptDialog* prompt(bool stillShown = true) {
        // The task has to start before the timers advance, because only then is its wait armed;
        // time advanced earlier would not count towards it. When no prompt is due there is no wait
        // and the advance fires nothing.
        auto run = start(stillShown);
        timers.advance(ExtensionPrompt::kDelay);
        runTask(std::move(run));
        return openPrompt();
    }
    // stillShown is captured by value because the callback can run after this function has
    // returned.
    QCoro::Task<void> start(bool stillShown = true) {
        return ExtensionPrompt::_maybeShowExtensionPrompt(
            &window, [stillShown] { return stillShown; }, timers);
    }
    // The prompt that is open over the window; closed ones are gone (they delete themselves).
    ExtensionPromptDialog* openPrompt() {
        // A dialog that deletes itself with deleteLater lives on until its DeferredDelete event is
        // delivered, which plain event processing may hold back. Sending those events here keeps
        // findChild from returning a dialog that is already closed.
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<ExtensionPromptDialog*>();
    }

    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<RecordingUrlLauncher> launcher;
    qint64 nowMs = 1'800'000'000'000;
    QWidget window;
    ManualTimers timers;
};

TEST_F(ExtensionPromptTest, WhenThePromptIsDue) {
    struct Case {
        const char* name;
        std::optional<bool> dismissed;
        std::optional<qint64> laterAgoMs;
        bool due;
    };
    // Seven days is the limit and belongs to the due side: 604,800,000 ms ago is due, one hour
    // less (601,200,000 ms) is not. A negative age puts the stored time ahead of the clock, nowMs
    // + 1 hour, and that counts as not due.
    const Case cases[] = {
        {"never answered", std::nullopt, std::nullopt, true},
        {"dismissed", true, std::nullopt, false},
        {"dismissed false", false, std::nullopt, true},
        {"later 6 days 23 hours ago", std::nullopt, 7 * kDayMs - kHourMs, false},
        {"later 7 days ago", std::nullopt, 7 * kDayMs, true},
        {"later just now", std::nullopt, 0, false},
        {"later in the future", std::nullopt, -kHourMs, false},
        {"later 30 days ago but dismissed", true, 30 * kDayMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an answer stored by one row would still be there for the next.
        prefs->values.clear();
        if (c.dismissed)
            prefs->values[ExtensionPrompt::dismissedKey()] = *c.dismissed;
        if (c.laterAgoMs)
            prefs->values[ExtensionPrompt::laterKey()] = nowMs - *c.laterAgoMs;
        EXPECT_EQ(ExtensionPrompt::isDue(*prefs, nowMs), c.due);
    }
}

TEST_F(ExtensionPromptTest, OpensOnlyWhileTheShellIsShown) {
    EXPECT_EQ(prompt(false), nullptr);
    // Postponed one day ago, so still within the seven days, even though the shell is shown.
    prefs->values[ExtensionPrompt::laterKey()] = nowMs - kDayMs;
    EXPECT_EQ(prompt(), nullptr);
    prefs->values.clear();
    ExtensionPromptDialog* dialog = prompt();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Browser-Erweiterung verfügbar"));
    // Closing it another way stores nothing: the prompt comes again next time.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(openPrompt(), nullptr);
    EXPECT_TRUE(prefs->values.isEmpty());
    EXPECT_NE(prompt(), nullptr);
}

TEST_F(ExtensionPromptTest, OpensOnlyAfterTheDelayAndWaitsOnlyWhenDue) {
    auto run = start();
    timers.advance(ExtensionPrompt::kDelay - 1ms);
    EXPECT_EQ(openPrompt(), nullptr);
    timers.advance(1ms);
    runTask(std::move(run));
    ASSERT_NE(openPrompt(), nullptr);
    // Removed by hand so that the check at the end can only find a prompt opened by the second
    // run.
    delete openPrompt();

    prefs->values[ExtensionPrompt::dismissedKey()] = true;
    run = start();
    // The stored answer is checked before the wait, so a dismissed prompt arms no timer at all.
    EXPECT_EQ(timers.activeCount(), 0);
    runTask(std::move(run));
    EXPECT_EQ(openPrompt(), nullptr);
}

TEST_F(ExtensionPromptTest, TheThreeAnswers) {
    ExtensionPromptDialog* dialog = prompt();
    ASSERT_NE(dialog, nullptr);
    dialog->laterButton()->click();
    EXPECT_EQ(openPrompt(), nullptr);
    // Later stores the moment of the click, not a due time; the seven days are added when the
    // prompt is next considered.
    EXPECT_EQ(prefs->values.value(ExtensionPrompt::laterKey()), QVariant(nowMs));
    EXPECT_FALSE(prefs->values.contains(ExtensionPrompt::dismissedKey()));
    // Exactly seven days on, the first moment at which the prompt is due again.
    nowMs += 7 * kDayMs;

    dialog = prompt();
    ASSERT_NE(dialog, nullptr);
    dialog->installButton()->click();
    EXPECT_EQ(openPrompt(), nullptr);
    // Installing counts as a final answer too, so the prompt stays away whether or not the
    // extension really gets installed.
    EXPECT_EQ(prefs->values.value(ExtensionPrompt::dismissedKey()), QVariant(true));
    EXPECT_EQ(launcher->opened, QList<QUrl>{QUrl(bridge_config::kExtensionStoreUrl)});
    EXPECT_EQ(prompt(), nullptr);

    prefs->values.clear();
    dialog = prompt();
    ASSERT_NE(dialog, nullptr);
    dialog->neverButton()->click();
    EXPECT_EQ(openPrompt(), nullptr);
    EXPECT_EQ(prefs->values.value(ExtensionPrompt::dismissedKey()), QVariant(true));
    EXPECT_EQ(prompt(), nullptr);
    // Still the one address opened by the install button; the never button opens nothing.
    EXPECT_EQ(launcher->opened.size(), 1);
}

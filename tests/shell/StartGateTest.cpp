/*
 * Checks which screen the start gate shows for each state of the vault service, and when it starts
 * a sync. The fixture forces a state on a real service, and the gate, built with labels in place
 * of the real screens, reacts to the notification. Counters record how often a screen was built
 * and a sync started, while guarded pointers tell whether a screen survived. Screen changes can be
 * checked at once, but syncs and deletions are queued, so a test has to call `settle()` before it
 * checks those.
 */
#include "app/core/model/VaultData.h"
#include "app/core/vault/VaultService.h"
#include "app/shell/frame/StartGate.h"
#include "app/ui/dialogs/OpeningIndicator.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using Screen = StartGate::Screen;

// Owns the service and the counters that the gate's callbacks write to; each test keeps its gate
// in a local variable, so the gate is gone before them.
class StartGateTest : public ::testing::Test {
protected:
    // Puts the vault service into `state`, with or without decrypted data, and notifies.
    void setState(VaultState state, bool withData = false) {
        // The data goes first because `setVaultState` notifies the gate, which looks at both:
        // unlocked with stale or missing data would bring up the wrong screen.
        if (withData)
            vault.setCurrentDataForTesting(VaultData::create());
        else
            vault.setCurrentDataForTesting(std::nullopt);
        vault.setVaultState(state);
    }

    // Builds a gate on the fixture's service and shows it. The state has to be set before, since
    // the gate picks its first screen from it.
    std::unique_ptr<StartGate> makeGate() {
        // Returns a factory for one screen. The name is captured as a pointer, which is fine for
        // the string literals passed here but would dangle for a temporary text.
        auto screen = [this](const char* name) {
            return [this, name]() -> QWidget* {
                // A missing key starts at zero, so a screen that was never built also reads as 0
                // in the checks.
                ++built[name];
                auto* label = new QLabel(QString::fromLatin1(name));
                label->setObjectName(QString::fromLatin1(name));
                return label;
            };
        };
        auto gate = std::make_unique<StartGate>(
            vault, StartGate::Screens{screen("SetupWizard"), screen("UnlockScreen"), screen("HomeShell")},
            [this] { ++syncs; });
        gate->resize(480, 800);
        gate->show();
        return gate;
    }

    // Lets queued work run and deferred deletes happen.
    static void settle() {
        // The order matters: queued work may itself call `deleteLater`, and those deletions are
        // then sent by the second line. Draining events alone does not reliably run them outside
        // an event loop.
        test::drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VaultService vault;
    std::map<std::string, int> built;
    int syncs = 0;
};

// Builds a new gate for each row, so that no earlier screen can influence the choice. The last row
// shows that `unlocked` alone is not enough for the home shell; the data must be there too.
TEST_F(StartGateTest, ShowsTheScreenThatFitsTheState) {
    struct Case {
        VaultState state;
        bool withData;
        Screen expected;
    };
    const Case cases[] = {
        {VaultState::uninitialized, false, Screen::setupWizard}, {VaultState::loading, false, Screen::opening},
        {VaultState::locked, false, Screen::unlockScreen},       {VaultState::error, false, Screen::unlockScreen},
        {VaultState::unlocked, true, Screen::homeShell},         {VaultState::unlocked, false, Screen::unlockScreen},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: a state of value 3 with data
        // reads 31, without data 30.
        SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.withData);
        setState(c.state, c.withData);
        auto gate = makeGate();
        EXPECT_EQ(gate->shownScreen(), c.expected);
        ASSERT_NE(gate->currentScreen(), nullptr);
        if (c.expected == Screen::opening) {
            auto* text = gate->currentScreen()->findChild<QLabel*>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), QStringLiteral("Tresor wird geöffnet..."));
        }
    }
}

// An unlock attempt passes through `loading`; the unlock screen that started it must survive
// it, or its failure count would be lost with every attempt.
TEST_F(StartGateTest, TheUnlockScreenSurvivesItsOwnAttempts) {
    setState(VaultState::locked);
    auto gate = makeGate();
    // A `QPointer` becomes null when its widget is deleted, so it tells a kept screen from a
    // replaced one.
    QPointer<QWidget> unlockScreen = gate->currentScreen();
    // The count is stored on the widget itself, so a rebuilt screen would come without it and the
    // final check for 3 would fail.
    unlockScreen->setProperty("failedAttempts", 0);

    for (int attempt = 1; attempt <= 3; ++attempt) {
        setState(VaultState::loading);
        settle();
        EXPECT_EQ(gate->currentScreen(), unlockScreen.data()) << "attempt " << attempt;
        setState(VaultState::error);
        settle();
        ASSERT_TRUE(unlockScreen) << "attempt " << attempt;
        EXPECT_EQ(gate->currentScreen(), unlockScreen.data());
        unlockScreen->setProperty("failedAttempts", attempt);
    }
    EXPECT_EQ(unlockScreen->property("failedAttempts").toInt(), 3);
    EXPECT_EQ(built["UnlockScreen"], 1);

    // The successful attempt goes through `loading` as well; only the unlocked state with data
    // replaces the screen, which is then really deleted and not just hidden.
    setState(VaultState::loading);
    setState(VaultState::unlocked, true);
    settle();
    EXPECT_EQ(gate->shownScreen(), Screen::homeShell);
    EXPECT_FALSE(unlockScreen);
}

// The same rule for the wizard: `loading` leaves it in place, and the new vault's unlocked state
// leads straight to the home shell.
TEST_F(StartGateTest, TheSetupWizardSurvivesTheCreationOfItsVault) {
    setState(VaultState::uninitialized);
    auto gate = makeGate();
    QPointer<QWidget> wizard = gate->currentScreen();
    setState(VaultState::loading);
    settle();
    EXPECT_EQ(gate->currentScreen(), wizard.data());
    EXPECT_EQ(gate->shownScreen(), Screen::setupWizard);
    setState(VaultState::unlocked, true);
    settle();
    EXPECT_EQ(gate->shownScreen(), Screen::homeShell);
    EXPECT_EQ(built["SetupWizard"], 1);
}

TEST_F(StartGateTest, TheOpeningIndicatorOnlyShowsWhenTheGateStartsDuringLoading) {
    setState(VaultState::loading);
    auto gate = makeGate();
    EXPECT_EQ(gate->shownScreen(), Screen::opening);
    EXPECT_NE(qobject_cast<OpeningIndicator*>(gate->currentScreen()), nullptr);
    // There is no `settle()` in this test, so it also requires the gate to change screens within
    // the notification itself.
    setState(VaultState::locked);
    EXPECT_EQ(gate->shownScreen(), Screen::unlockScreen);
    setState(VaultState::loading);
    EXPECT_EQ(gate->shownScreen(), Screen::unlockScreen);
}

TEST_F(StartGateTest, EachEntryIntoTheUnlockedStateStartsOneSync) {
    setState(VaultState::locked);
    auto gate = makeGate();
    setState(VaultState::unlocked, true);
    // The sync is queued, so the count is still 0 here and becomes 1 once the events have run.
    EXPECT_EQ(syncs, 0) << "not before the next frame";
    settle();
    EXPECT_EQ(syncs, 1);

    // Further notifications while unlocked: no rebuild, no sync.
    QPointer<QWidget> home = gate->currentScreen();
    for (int i = 0; i < 3; ++i)
        emit vault.changed();
    // Setting the same state with new data notifies again, yet it is not a new entry, because the
    // vault was never locked in between.
    setState(VaultState::unlocked, true);
    settle();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(gate->currentScreen(), home.data());

    // Both changes come without `settle()` between them; the short lock still counts as leaving,
    // so a second sync follows.
    setState(VaultState::locked);
    setState(VaultState::unlocked, true);
    settle();
    EXPECT_EQ(syncs, 2);

    // Unlocked without data is not an entry into the unlocked state.
    setState(VaultState::locked);
    setState(VaultState::unlocked, false);
    settle();
    EXPECT_EQ(syncs, 2);
}

TEST_F(StartGateTest, NoSyncWhenTheGateIsGoneBeforeTheNextFrame) {
    setState(VaultState::locked);
    auto gate = makeGate();
    setState(VaultState::unlocked, true);
    // The gate is destroyed while its sync is still queued. The queued call must be dropped with
    // it, or the count would become 1.
    gate.reset();
    settle();
    EXPECT_EQ(syncs, 0);
}

// A restore reloads the registry (locked) before it unlocks; the wizard holds the gate for the
// whole operation and the gate then goes straight to the home shell.
TEST_F(StartGateTest, AHoldKeepsTheScreenUntilTheOperationEnds) {
    setState(VaultState::uninitialized);
    auto gate = makeGate();
    QPointer<QWidget> wizard = gate->currentScreen();
    {
        // The gate is found through the screen inside it. The hold lasts as long as this object,
        // so the braces mark the operation's extent.
        StartGate::Hold hold = StartGate::holdFor(wizard);
        EXPECT_TRUE(gate->isHeld());
        setState(VaultState::locked);
        setState(VaultState::loading);
        setState(VaultState::unlocked, true);
        settle();
        EXPECT_EQ(gate->currentScreen(), wizard.data());
        EXPECT_EQ(syncs, 1) << "the sync follows the state, held or not";
    }
    // The hold ends with the block, and the gate then catches up with the current state only: the
    // locked state passed on the way never built an unlock screen.
    EXPECT_FALSE(gate->isHeld());
    settle();
    EXPECT_EQ(gate->shownScreen(), Screen::homeShell);
    EXPECT_EQ(built["UnlockScreen"], 0);
    EXPECT_FALSE(wizard);
}

}  // namespace
}  // namespace lockmere

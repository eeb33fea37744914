/*
 * Drives the recovery code widgets and the recovery settings dialog through their public controls
 * and compares texts, counters and recorded vault calls. The first three tests place single
 * widgets on the fixture's root; the rest share a fake vault and an already opened dialog from
 * SetUp. There a test sets fields on the fake, calls notify() so that the dialog takes them up,
 * and sends an action through run(), which answers the password prompt and waits until the dialog
 * is idle. Disabling recovery may take the dialog away, which is why it is held by a QPointer.
 */
#include "app/core/async/Detached.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/platform/Environment.h"
#include "app/shell/unlock/MasterPasswordPrompt.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/shell/unlock/RecoverySettingsDialog.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/Overrides.h"

#include <QLabel>
#include <QLineEdit>

namespace lockmere::test {
namespace {

using RecoveryViewsTest = AccessScreenFixture;

// The 24 words are all different, so a position identifies a word: index 0 is "abandon", index 19
// is "act" and index 23 is "actual".
const QString kCode = QStringLiteral(
    "abandon ability able about above absent absorb abstract absurd abuse access accident account accuse achieve "
    "acid acoustic acquire across act action actor actress actual");

TEST_F(RecoveryViewsTest, TheGridSplitsAtRunsOfBlanksIntoTwentyFourNumberedCells) {
    QString spaced = QStringLiteral("  \n") + kCode;
    // The blanks in the search text keep "action", "actor" and "actress" out of the replacement.
    // Splitting at each single blank would now give empty words and move "act" away from index 19.
    spaced.replace(QStringLiteral(" act "), QStringLiteral("   act\t\t"));
    auto* view = place(new RecoveryCodeView(spaced));
    EXPECT_EQ(view->words().size(), 24);
    const QList<QLabel*> words = view->findChildren<QLabel*>(QStringLiteral("recoveryWord"));
    EXPECT_EQ(words.size(), 24);
    EXPECT_EQ(view->words().at(19), "act");
}

TEST_F(RecoveryViewsTest, CopyingPutsTheExactCodeOnTheClipboardAndAFailureIsReported) {
    int copied = 0;
    auto* view = place(new RecoveryCodeView(kCode, [&] { ++copied; }));
    runTask(view->copyRecoveryCode());
    EXPECT_EQ(clipboard->text, kCode);
    EXPECT_EQ(copied, 1);

    // The second copy must not run the callback, so the counter keeps the 1 from the first copy
    // and the user sees the warning instead.
    clipboard->fail = true;
    runTask(view->copyRecoveryCode());
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(snackbarText(), "Kopieren fehlgeschlagen — Recovery-Code bitte manuell notieren!");
    EXPECT_EQ(SnackbarHost::of(root.get())->currentDurationMs(), 6000);
}

TEST_F(RecoveryViewsTest, ConfirmationAcceptsCapitalsAndBlanksAndNamesTheFirstWrongWordByPosition) {
    const QStringList words = RecoveryCodeView::wordsOf(kCode);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // The seed is set before the view is built, so each pass asks for repeatable positions and
        // a failure can be replayed from the traced seed.
        Environment::current().part<RecoveryCodeConfirmation::Seed>().value = seed;
        int confirmed = 0;
        auto* view = place(new RecoveryCodeConfirmation(
            kCode, [&] { ++confirmed; }, [] {}));
        const QList<int> asked = view->askedPositions();
        ASSERT_EQ(asked.size(), 3);
        // Ascending order makes the first wrong field also the lowest wrong position in the code,
        // which the message check below relies on.
        EXPECT_TRUE(asked.at(0) < asked.at(1) && asked.at(1) < asked.at(2));

        // Second and third wrong: only the second is named, by its position counted from 1.
        view->fields().at(0)->setText(words.at(asked.at(0)));
        view->fields().at(1)->setText(QStringLiteral("zoo"));
        view->fields().at(2)->setText(QStringLiteral("zoo"));
        view->confirmRecoveryWords();
        // The positions count from 0 and the message from 1: with positions 2, 7 and 19 asked, the
        // text is "Wort 8 stimmt nicht."
        EXPECT_EQ(view->errorMessage(), QStringLiteral("Wort %1 stimmt nicht.").arg(asked.at(1) + 1));
        EXPECT_EQ(confirmed, 0);

        // The right words come back in three spellings: all capitals after leading blanks, a
        // trailing blank, and a tab before a capitalised word. None of these may count as wrong.
        view->fields().at(0)->setText(QStringLiteral("  ") + words.at(asked.at(0)).toUpper());
        view->fields().at(1)->setText(words.at(asked.at(1)) + QStringLiteral(" "));
        view->fields().at(2)->setText(QStringLiteral("\t") + words.at(asked.at(2)).left(1).toUpper() +
                                      words.at(asked.at(2)).mid(1));
        view->confirmRecoveryWords();
        EXPECT_EQ(confirmed, 1);
        // The view's callback refers to this pass's counter, so the view has to go before the
        // counter leaves scope.
        delete view;
    }
}

// Fixture for the settings dialog over an unlocked fake vault. Tests change the fake directly and
// read the result from the dialog's labels and buttons.
class RecoverySettingsTest : public AccessScreenFixture {
protected:
    void SetUp() override {
        AccessScreenFixture::SetUp();
        vault = new FakeVaultAccess;
        // The root widget owns the fake through Qt's parent link, so no test deletes it.
        vault->setParent(root.get());
        vault->vaultState = VaultState::unlocked;
        vault->hasData = true;
        root->show();
        dialog = new RecoverySettingsDialog(vault, root.get());
        dialog->open();
        drainEvents();
    }

    // Starts `action`, answers the password prompt (none: "Abbrechen") and lets it finish.
    void run(RecoverySettingsDialog::Action action, std::optional<QString> password) {
        // The action waits for the prompt's answer, so it is started detached; running it to its
        // end here would leave nobody to answer.
        runDetached(dialog->runRecoveryAction(action), QStringLiteral("test"));
        QPointer<MasterPasswordPrompt> prompt;
        ASSERT_TRUE(waitUntil([&] {
            // Prompts from earlier runs can still be children of the dialog, so just a visible one
            // counts.
            for (auto* candidate : dialog->findChildren<MasterPasswordPrompt*>())
                if (candidate->isVisible())
                    prompt = candidate;
            return !prompt.isNull();
        }));
        // No value means the cancel button, while an empty string is still a value and is
        // confirmed like any other password.
        if (password) {
            prompt->field()->setText(*password);
            prompt->confirmButton()->click();
        } else {
            prompt->cancelButton()->click();
        }
        // A dialog that has been destroyed counts as finished too; the QPointer is then null and
        // must be tested before isBusy().
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isBusy(); }));
        drainEvents();
    }

    FakeVaultAccess* vault = nullptr;
    QPointer<RecoverySettingsDialog> dialog;
};

TEST_F(RecoverySettingsTest, ActivatingShowsTheNewCodeOnceWithItsWarning) {
    EXPECT_EQ(dialog->statusLabel()->text(), "Recovery inaktiv");
    ASSERT_NE(dialog->enableButton(), nullptr);
    EXPECT_EQ(dialog->regenerateButton(), nullptr);
    run(RecoverySettingsDialog::Action::enable, vault->password);
    ASSERT_TRUE(dialog->shownCode());
    EXPECT_TRUE(isRecoveryCodeValid(*dialog->shownCode()));
    ASSERT_NE(dialog->codeView(), nullptr);
    EXPECT_EQ(dialog->codeView()->words().size(), 24);
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("recoveryCodeWarning")), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("recoveryCodeWarning"))->text(),
              "Dieser Code wird NUR jetzt angezeigt. Bewahre ihn sicher auf!");
    ASSERT_NE(dialog->closeButton(), nullptr);
    EXPECT_EQ(dialog->closeButton()->text(), "Schliessen");
    EXPECT_EQ(vault->enableCalls.first().second, std::nullopt);  // the service makes the code
    dialog->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_FALSE(dialog->isVisible());
}

// The active state says which vaults the code covers.
TEST_F(RecoverySettingsTest, ActiveRecoveryNamesTheVaultsTheCodeDoesNotCover) {
    // The label is looked up anew on each call, and a missing label reads as an empty string. The
    // inactive state can therefore be checked without a pointer that a later update might leave
    // stale.
    auto coverage = [&]() -> QString {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("recoveryCoverage"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(coverage(), QString()) << "inactive";
    vault->recoveryEnabled = true;
    vault->notify();
    drainEvents();
    EXPECT_EQ(coverage(), "Der Code gilt für alle Tresore auf diesem Gerät.");
    vault->withoutRecovery = {QStringLiteral("Arbeit")};
    vault->notify();
    drainEvents();
    EXPECT_EQ(coverage(),
              "Nicht abgedeckt: Arbeit. Diese Tresore lassen sich mit dem Code nicht zurücksetzen; "
              "„Neu generieren“ nimmt alle Tresore mit diesem Master-Passwort auf.");
}

TEST_F(RecoverySettingsTest, RegeneratingShowsANewCodeAndAWrongPasswordStaysWithTheMessage) {
    vault->recoveryEnabled = true;
    vault->notify();
    EXPECT_EQ(dialog->statusLabel()->text(), "Recovery aktiv");
    // The wrong password comes first: it must leave no code on show and the button usable, so that
    // the second run can start from the same dialog and clear the message.
    run(RecoverySettingsDialog::Action::regenerate, QStringLiteral("falsch"));
    EXPECT_EQ(dialog->errorMessage(), "Master-Passwort ist falsch.");
    EXPECT_FALSE(dialog->shownCode());
    EXPECT_TRUE(dialog->regenerateButton()->isEnabled());
    run(RecoverySettingsDialog::Action::regenerate, vault->password);
    EXPECT_TRUE(dialog->shownCode());
    EXPECT_FALSE(dialog->errorMessage());
}

TEST_F(RecoverySettingsTest, DeactivatingClosesTheDialogOnlyWithTheRightPassword) {
    vault->recoveryEnabled = true;
    vault->notify();
    run(RecoverySettingsDialog::Action::disable, QStringLiteral("falsch"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorMessage(), "Master-Passwort ist falsch.");
    // After success the dialog may be hidden or already destroyed, and both are accepted below.
    // After the wrong password it had to exist and be visible.
    run(RecoverySettingsDialog::Action::disable, vault->password);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_FALSE(vault->recoveryEnabled);
}

TEST_F(RecoverySettingsTest, CancellingThePromptDoesNothingAndAnEmptyPasswordIsPassedOn) {
    run(RecoverySettingsDialog::Action::enable, std::nullopt);
    EXPECT_TRUE(vault->calls.isEmpty());
    EXPECT_FALSE(dialog->errorMessage());
    // An empty password is not stopped by the dialog: it reaches the vault as the one recorded
    // enable call, and the vault's refusal supplies the message.
    run(RecoverySettingsDialog::Action::enable, QString());
    ASSERT_EQ(vault->enableCalls.size(), 1);
    EXPECT_EQ(vault->enableCalls.first().first, QString());
    EXPECT_EQ(dialog->errorMessage(), "Master-Passwort ist falsch.");
}

TEST_F(RecoverySettingsTest, AnUnexpectedErrorGetsTheFixedText) {
    // The exception is of a type the dialog has no own text for, so its "boom" must not reach the
    // user.
    vault->failure = std::make_exception_ptr(std::runtime_error("boom"));
    run(RecoverySettingsDialog::Action::enable, vault->password);
    EXPECT_EQ(dialog->errorMessage(), "Ein unerwarteter Fehler ist aufgetreten.");
}

}  // namespace
}  // namespace lockmere::test

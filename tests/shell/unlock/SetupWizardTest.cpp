/*
 * Walks the setup wizard from the master password through the recovery code and the biometric
 * choice to the created vault, against a fake vault that records its calls. enterPasswords(),
 * confirmWords() and throughRecovery() build on each other to reach a later page, and they need
 * the wizard made by openWizard(). The fake verifier decides whether a biometric page comes at
 * all: without one, finishing the recovery step creates the vault at once. Time is the fixture's
 * nowMs, so the age of a biometric proof is set by adding to it.
 */
#include "app/core/recovery/RecoveryCode.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace lockmere::test {
namespace {

// With 16 characters this passes the length rule of 12, so tests about later pages are not held up
// by the form.
const QString kPassword = QStringLiteral("korrekt-pferd-42");

// Fixture with an uninitialized fake vault and one wizard at a time. The helpers work on the
// member pointer, so a test that deletes the wizard has to open a new one before using them again.
class SetupWizardTest : public AccessScreenFixture {
protected:
    void SetUp() override {
        AccessScreenFixture::SetUp();
        vault = new FakeVaultAccess;
        vault->setParent(root.get());
        vault->vaultState = VaultState::uninitialized;
    }

    SetupWizard* openWizard() {
        wizard = place(new SetupWizard(vault, &biometric));
        // The wizard asks on its own whether biometrics are available. Tests set the verifier's
        // flags before this call, because the answer decides which pages follow.
        drainEvents();  // the biometric probe
        return wizard;
    }

    void enterPasswords(const QString& password, const QString& confirmation) {
        // A fresh wizard starts on the welcome page, while a repeated call finds it on the
        // password page. This step lets the same helper serve both.
        if (wizard->page() == SetupWizard::SetupPage::welcome)
            test::childNamed<QPushButton>(wizard, "setupCreateNewButton")->click();
        test::childNamed<PasswordField>(wizard, "setupPassword")->setText(password);
        test::childNamed<PasswordField>(wizard, "setupConfirmation")->setText(confirmation);
        test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
    }

    // Fills the three asked words of the confirmation view.
    void confirmWords(const QString& code) {
        // The view exists once the box for the saved code has been ticked. The assertion ends just
        // this helper, not the calling test.
        RecoveryCodeConfirmation* confirmation = wizard->confirmation();
        ASSERT_NE(confirmation, nullptr);
        const QStringList words = RecoveryCodeView::wordsOf(code);
        // Field i asks for the word at askedPositions()[i]: if the first asked position is 4,
        // field 0 gets the fifth word of the code.
        for (int i = 0; i < 3; ++i)
            confirmation->fields().at(i)->setText(words.at(confirmation->askedPositions().at(i)));
        confirmation->confirmButton()->click();
        drainEvents();
    }

    // Password page through the confirmed code; returns the code.
    QString throughRecovery() {
        enterPasswords(kPassword, kPassword);
        wizard->activateRecoveryButton()->click();
        // The code is copied before the box is ticked, because the confirmation then asks for
        // words from it.
        const QString code = *wizard->recoveryCode();
        // Ticking the box is what opens the confirmation view that confirmWords() fills in.
        wizard->codeSavedBox()->setChecked(true);
        confirmWords(code);
        return code;
    }

    FakeVaultAccess* vault = nullptr;
    BiometricKeyService biometric;
    SetupWizard* wizard = nullptr;
};

TEST_F(SetupWizardTest, TheMasterPasswordNeedsTwelveCharactersAndAMatchingConfirmation) {
    // An empty error text means that this field must show none. A case passes when both are empty.
    struct Case {
        QString password;
        QString confirmation;
        QString passwordError;
        QString confirmationError;
    };
    // The cases share one wizard. Eleven characters fail and twelve pass, whatever their strength;
    // the last pair differs just in the capital "L" at the end.
    const Case cases[] = {
        {"", "", "Bitte ein Passwort eingeben", ""},
        {"abcdefghijk", "abcdefghijk", "Mindestens 12 Zeichen erforderlich", ""},  // 11
        {"abcdefghijkl", "abcdefghijkl", "", ""},  // 12 of one class: weak, but it passes
        {"abcdefghijkl", "abcdefghijkL", "", "Passwörter stimmen nicht überein"},
    };
    openWizard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + c.confirmation.toStdString());
        // A passing case leaves the wizard on the recovery page, so the next one has to step back
        // first. Here this happens once, between the third and the fourth case.
        if (wizard->page() == SetupWizard::SetupPage::recoveryCode)
            wizard->recoveryBackButton()->click();
        enterPasswords(c.password, c.confirmation);
        const bool passes = c.passwordError.isEmpty() && c.confirmationError.isEmpty();
        EXPECT_EQ(wizard->page(),
                  passes ? SetupWizard::SetupPage::recoveryCode : SetupWizard::SetupPage::masterPassword);
        // A hidden label could still hold the text of an earlier case, so its text counts only
        // while it is visible.
        EXPECT_EQ(test::childNamed<QLabel>(wizard, "setupPasswordError")->isVisible()
                      ? test::childNamed<QLabel>(wizard, "setupPasswordError")->text()
                      : QString(),
                  c.passwordError);
        EXPECT_EQ(test::childNamed<QLabel>(wizard, "setupConfirmationError")->isVisible()
                      ? test::childNamed<QLabel>(wizard, "setupConfirmationError")->text()
                      : QString(),
                  c.confirmationError);
    }
    EXPECT_LE(test::childNamed<PasswordStrengthMeter>(wizard, "setupStrengthMeter")->score(),
              1);  // the meter informs, it never blocks
}

TEST_F(SetupWizardTest, BackInTheCodeViewDiscardsTheCodeAndActivatingAgainMakesANewOne) {
    openWizard();
    enterPasswords(kPassword, kPassword);
    wizard->activateRecoveryButton()->click();
    ASSERT_TRUE(wizard->recoveryCode());
    // Kept by value, because going back discards the wizard's own copy and the second code has to
    // be compared with this one.
    const QString first = *wizard->recoveryCode();
    EXPECT_TRUE(isRecoveryCodeValid(first));
    ASSERT_NE(wizard->codeView(), nullptr);
    EXPECT_EQ(wizard->codeView()->words().size(), 24);
    // Having seen the code is not enough; the way on stays shut while the words are unconfirmed.
    EXPECT_FALSE(wizard->recoveryNextButton()->isEnabled());

    // From the code view, back leads to the offer and not to the password page, so the passwords
    // need not be typed again.
    wizard->recoveryBackButton()->click();
    EXPECT_FALSE(wizard->recoveryCode());
    EXPECT_EQ(wizard->recoveryView(), SetupWizard::RecoveryView::offer);
    wizard->activateRecoveryButton()->click();
    ASSERT_TRUE(wizard->recoveryCode());
    EXPECT_NE(*wizard->recoveryCode(), first);
}

TEST_F(SetupWizardTest, TickingTheBoxAsksForThreeWordsAndBackReturnsToTheCode) {
    openWizard();
    enterPasswords(kPassword, kPassword);
    wizard->activateRecoveryButton()->click();
    wizard->codeSavedBox()->setChecked(true);
    EXPECT_EQ(wizard->recoveryView(), SetupWizard::RecoveryView::confirmation);
    RecoveryCodeConfirmation* confirmation = wizard->confirmation();
    ASSERT_NE(confirmation, nullptr);
    // Back from the confirmation keeps the code but clears the tick. A box left ticked would not
    // signal a change when ticked again, and the confirmation could not be reopened that way.
    confirmation->backButton()->click();
    EXPECT_EQ(wizard->recoveryView(), SetupWizard::RecoveryView::code);
    EXPECT_FALSE(wizard->codeSavedBox()->isChecked());
}

TEST_F(SetupWizardTest, SkippingNeedsBothYes) {
    struct Case {
        const char* name;
        QString first;
        QString second;  // empty: the second dialog must not come
        bool skipped;
    };
    // The three cases stop at the first dialog, stop at the second, and go through both. The
    // button texts are matched as written here.
    const Case cases[] = {
        {"cancel", "Abbrechen", "", false},
        {"back in the second", "Weiter ohne Recovery", "Zurueck", false},
        {"both yes", "Weiter ohne Recovery", "Ja, Skip", true},
    };
    // Without biometrics no page follows the recovery step, so a completed skip shows directly in
    // the recorded calls.
    verification->deviceSupported = false;
    verification->biometricsCheckable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault->calls.clear();
        openWizard();
        enterPasswords(kPassword, kPassword);
        wizard->skipRecoveryButton()->click();
        ASSERT_TRUE(answerDialog("skipRecoveryDialog", c.first));
        if (!c.second.isEmpty()) {
            ASSERT_TRUE(answerDialog("skipRecoveryConfirmDialog", c.second));
        } else {
            // Events are drained before looking, so a second dialog that was merely late would
            // still be found.
            drainEvents();
            EXPECT_EQ(openDialogNamed("skipRecoveryConfirmDialog"), nullptr);
        }
        drainEvents();
        EXPECT_EQ(wizard->recoveryStepDone(), c.skipped);
        // The view stays on the offer in all three cases, even after a skip, so recoveryStepDone()
        // is what tells them apart.
        EXPECT_EQ(wizard->recoveryView(), SetupWizard::RecoveryView::offer);
        if (c.skipped) {
            // No biometrics here: the vault is created at once, without a recovery slot.
            ASSERT_TRUE(waitUntil([&] { return vault->isUnlockedWithData(); }));
            EXPECT_EQ(vault->calls, QStringList({"createFirstVault:" + kPassword}));
            EXPECT_FALSE(wizard->recoveryWanted());
        } else {
            EXPECT_TRUE(vault->calls.isEmpty());
        }
        delete wizard;
        // The last case creates a vault in the fake, so its state is set back along with the
        // deleted wizard and each pass begins the same way.
        vault->vaultState = VaultState::uninitialized;
    }
}

TEST_F(SetupWizardTest, WithoutAVerifierThereIsNoBiometricPageAndTheConfirmedCodeGoesIntoTheVault) {
    verification->deviceSupported = false;
    verification->biometricsCheckable = false;
    openWizard();
    EXPECT_FALSE(wizard->biometricAvailable());
    // With no page after the recovery step, confirming the words starts the creation; no further
    // button is pressed.
    const QString code = throughRecovery();
    ASSERT_TRUE(waitUntil([&] { return vault->calls.contains("enableRecovery"); }));
    EXPECT_NE(wizard->page(), SetupWizard::SetupPage::biometrics);
    // The vault has to exist before recovery can be enabled on it, so creation must be the first
    // recorded call.
    EXPECT_EQ(vault->calls.first(), "createFirstVault:" + kPassword);
    ASSERT_EQ(vault->enableCalls.size(), 1);
    EXPECT_EQ(vault->enableCalls.first().first, kPassword);
    // The vault gets the very code the user wrote down and confirmed. If it made its own here, the
    // written one would be worthless.
    EXPECT_EQ(vault->enableCalls.first().second, code);
    ASSERT_TRUE(waitUntil([&] { return !wizard->isCreating(); }));
    // Both fields are emptied once the creation is over, so the master password does not stay in
    // the form.
    EXPECT_TRUE(test::childNamed<PasswordField>(wizard, "setupPassword")->text().isEmpty());
    EXPECT_TRUE(test::childNamed<PasswordField>(wizard, "setupConfirmation")->text().isEmpty());
    EXPECT_TRUE(snackbarText().isEmpty());
    EXPECT_TRUE(verification->prompts.isEmpty());
}

TEST_F(SetupWizardTest, BiometricsChosenWithinThirtySecondsStoresTheKey) {
    openWizard();
    ASSERT_TRUE(wizard->biometricAvailable());
    throughRecovery();
    ASSERT_EQ(wizard->page(), SetupWizard::SetupPage::biometrics);
    // The answer is prepared before the click, because the switch starts the prompt itself.
    passPrompt();
    test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->click();
    ASSERT_TRUE(waitUntil([&] { return wizard->biometricChosen(); }));
    EXPECT_EQ(verification->prompts.first().reason, "Biometrie für Lockmere aktivieren");
    // A proof 29 seconds old is still inside the limit of thirty; the next test goes past it with
    // 30.5 seconds.
    nowMs += 29'000;
    test::childNamed<BusyButton>(wizard, "setupCreateVaultButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !wizard->isCreating() && vault->isUnlockedWithData(); }));
    // Storing the key is waited for separately, since it may finish after the vault already counts
    // as unlocked.
    ASSERT_TRUE(waitUntil([&] { return store->values.contains(BiometricKeyService::legacyKeyEntry()); }));
    EXPECT_EQ(store->values.value(BiometricKeyService::enabledEntry()), "true");
    // The entry is the key in base64: 32 bytes of 0x42 give 44 characters.
    EXPECT_EQ(store->values.value(BiometricKeyService::legacyKeyEntry()),
              QString::fromLatin1(QByteArray(32, char(0x42)).toBase64()));
}

TEST_F(SetupWizardTest, AProofOlderThanThirtySecondsStoresNothingAndSaysNothing) {
    openWizard();
    throughRecovery();
    passPrompt();
    test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->click();
    ASSERT_TRUE(waitUntil([&] { return wizard->biometricChosen(); }));
    // The proof has expired by the time the vault is created. The vault still comes into being;
    // just the key and the enabled flag are left out, without a message.
    nowMs += 30'500;
    test::childNamed<BusyButton>(wizard, "setupCreateVaultButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !wizard->isCreating() && vault->isUnlockedWithData(); }));
    drainEvents();
    EXPECT_FALSE(store->values.contains(BiometricKeyService::legacyKeyEntry()));
    EXPECT_FALSE(store->values.contains(BiometricKeyService::enabledEntry()));
    EXPECT_TRUE(snackbarText().isEmpty());
}

TEST_F(SetupWizardTest, TheBiometricSwitchTurnsOnOnlyAfterAPassedPrompt) {
    openWizard();
    throughRecovery();
    // The script hands out verification results in order, one per prompt. A cancelled prompt is
    // the user's own decision and leaves the switch off.
    verification->script.push_back(VerificationResult::cancelled());
    test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->click();
    drainEvents();
    EXPECT_FALSE(wizard->biometricChosen());
    EXPECT_FALSE(test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->isChecked());

    // A failure, unlike a cancel, is reported. The text is a fixed one and does not carry the
    // verifier's "NotEnrolled".
    verification->script.push_back(VerificationResult::failed(QStringLiteral("NotEnrolled")));
    test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->click();
    ASSERT_TRUE(waitUntil([&] { return !snackbarText().isEmpty(); }));
    EXPECT_FALSE(test::childNamed<ToggleSwitch>(wizard, "setupBiometricSwitch")->isChecked());
    EXPECT_EQ(snackbarText(), "Biometrie-Aktivierung fehlgeschlagen.");
}

// Fault mended: a failed creation stays in the wizard with its message; the passwords must be
// typed again, so "Tresor erstellen" can never create a vault with an empty password.
TEST_F(SetupWizardTest, AFailedCreationComesBackToThePasswordPageWithItsMessage) {
    openWizard();
    throughRecovery();
    // The exception has its own message, yet the snackbar is expected to show the wizard's fixed
    // text.
    vault->failure =
        std::make_exception_ptr(VaultServiceException(QStringLiteral("Tresor konnte nicht erstellt werden.")));
    test::childNamed<BusyButton>(wizard, "setupCreateVaultButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !wizard->isCreating(); }));
    EXPECT_EQ(snackbarText(), "Fehler beim Erstellen des Tresors.");
    EXPECT_EQ(SnackbarHost::of(root.get())->currentDurationMs(), 5000);
    EXPECT_EQ(wizard->page(), SetupWizard::SetupPage::masterPassword);
    EXPECT_TRUE(test::childNamed<PasswordField>(wizard, "setupPassword")->text().isEmpty());
    // Recovery is enabled on an existing vault, so a failed creation must end the run before that
    // step.
    EXPECT_FALSE(vault->calls.contains("enableRecovery"));

    // Straight back to "Weiter" and on: the form stops it.
    test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
    EXPECT_EQ(wizard->page(), SetupWizard::SetupPage::masterPassword);
    // Calling finishSetup() directly goes around the disabled path of the buttons. The count stays
    // at 1, the failed attempt, so the empty password never reached the vault.
    runTask(wizard->finishSetup());
    EXPECT_EQ(vault->calls.filter("createFirstVault").size(), 1);

    // With the passwords typed again the confirmed code is still there and goes in.
    enterPasswords(kPassword, kPassword);
    // The recovery step survives the failure as done, so the words are not asked for a second
    // time.
    EXPECT_EQ(wizard->recoveryView(), SetupWizard::RecoveryView::done);
    wizard->recoveryNextButton()->click();
    ASSERT_EQ(wizard->page(), SetupWizard::SetupPage::biometrics);
    test::childNamed<BusyButton>(wizard, "setupCreateVaultButton")->click();
    // The second attempt succeeds although the test does not reset the failure, so the fake's
    // failure serves a single call.
    ASSERT_TRUE(waitUntil([&] { return vault->isUnlockedWithData() && !wizard->isCreating(); }));
    EXPECT_TRUE(vault->calls.contains("enableRecovery"));
}

// Fault mended: a recovery slot that could not be written is reported (pointing to the
// settings) instead of being swallowed; the vault itself is created.
TEST_F(SetupWizardTest, AFailureToEnableRecoveryIsShownPointingToTheSettings) {
    verification->deviceSupported = false;
    verification->biometricsCheckable = false;
    // This failure is separate from the one for creation: the vault comes into being and just the
    // recovery step after it fails.
    vault->recoveryFailure = std::make_exception_ptr(LocalStorageException(QStringLiteral("Schreiben fehlgeschlagen")));
    openWizard();
    throughRecovery();
    // The attempt is recorded even though it fails, so the call marks that the step was reached
    // and isCreating() that it is over.
    ASSERT_TRUE(waitUntil([&] { return vault->calls.contains("enableRecovery") && !wizard->isCreating(); }));
    EXPECT_TRUE(vault->isUnlockedWithData());
    EXPECT_EQ(snackbarText(), SetupWizard::recoveryFailedText());
    EXPECT_TRUE(snackbarText().contains("Einstellungen"));
}

TEST_F(SetupWizardTest, ACopiedCodeIsAnnouncedAndClearedAfterSixtySeconds) {
    openWizard();
    enterPasswords(kPassword, kPassword);
    wizard->activateRecoveryButton()->click();
    // Here the copy goes through the wizard's own code view, so the wizard's announcement and its
    // clearing of the clipboard are covered as well.
    runTask(wizard->codeView()->copyRecoveryCode());
    EXPECT_EQ(clipboard->text, *wizard->recoveryCode());
    EXPECT_EQ(snackbarText(), "In Zwischenablage kopiert (temporaer!)");
    // The test checks that a clear is pending and does not wait for the minute to pass.
    EXPECT_TRUE(ClipboardService::hasPendingClear());
}

}  // namespace
}  // namespace lockmere::test

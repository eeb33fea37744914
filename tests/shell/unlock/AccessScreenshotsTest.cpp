// Screenshots of the access screens, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='AccessScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/async/Detached.h"
#include "app/platform/Environment.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoverySettingsDialog.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace lockmere::test {
namespace {

// Runs each screenshot test over three window sizes and two themes, six passes in all. The label
// given to the callback joins width and theme, such as "380-dark", so the first shot of the wizard
// is named "setup-welcome-380-dark".
class AccessScreenshots : public AccessScreenFixture {
protected:
    template <typename F>
    void forBothThemes(F shoot) {
        for (const QSize size : {QSize(380, 560), QSize(480, 720), QSize(1500, 900)}) {
            for (bool dark : {true, false}) {
                // The theme and the size are set before the callback runs, so each pass builds its
                // screens under them.
                applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
                root->resize(size);
                shoot(QStringLiteral("%1-").arg(size.width()) +
                      (dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
    }
    // Takes the screens out of the layout until takeAt() returns null. The layout item does not
    // own its widget, so both are deleted. It must run before the callback ends, because the
    // screens point to fakes that are local to the callback.
    void clearRoot() {
        while (QLayoutItem* item = rootLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // Being a member, it also runs when a test stops at a failed assertion.
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // the tests switch it
};

TEST_F(AccessScreenshots, DISABLED_SetupWizardPages) {
    // Fixes the seed of the confirmation, so that its questions do not vary between the passes. It
    // is set before the first wizard exists.
    Environment::current().part<RecoveryCodeConfirmation::Seed>().value = 7;
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        BiometricKeyService biometric;
        auto* wizard = place(new SetupWizard(&vault, &biometric));
        test::settleForShot();
        test::saveShot(root.get(), "setup-welcome-" + theme);

        test::childNamed<QPushButton>(wizard, "setupCreateNewButton")->click();
        test::childNamed<PasswordField>(wizard, "setupPassword")->setText(QStringLiteral("abc"));
        // The two entries differ, so the next button leaves the wizard on this page with its
        // errors showing; the same fields are then filled correctly.
        test::childNamed<PasswordField>(wizard, "setupConfirmation")->setText(QStringLiteral("abd"));
        test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
        test::saveShot(root.get(), "setup-password-errors-" + theme);
        test::childNamed<PasswordField>(wizard, "setupPassword")->setText(QStringLiteral("Korrekt-Pferd-Batterie-42"));
        test::childNamed<PasswordField>(wizard, "setupConfirmation")
            ->setText(QStringLiteral("Korrekt-Pferd-Batterie-42"));
        test::saveShot(root.get(), "setup-password-" + theme);
        test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
        test::saveShot(root.get(), "setup-recovery-offer-" + theme);
        wizard->activateRecoveryButton()->click();
        test::saveShot(root.get(), "setup-recovery-code-" + theme);
        wizard->codeSavedBox()->setChecked(true);
        // One wrong word, with the other two fields left empty, makes the confirmation fail and
        // keeps its page open for the shot.
        wizard->confirmation()->fields().at(1)->setText(QStringLiteral("falsch"));
        wizard->confirmation()->confirmButton()->click();
        test::saveShot(root.get(), "setup-recovery-confirm-" + theme);
        // The confirmation was not passed, so the test calls the next step directly.
        wizard->proceedAfterRecovery();
        test::saveShot(root.get(), "setup-biometrics-" + theme);
        clearRoot();
    });
}

TEST_F(AccessScreenshots, DISABLED_UnlockScreen) {
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        VaultRecord record;
        record.id = QStringLiteral("a");
        record.name = QStringLiteral("Privat");
        vault.record = record;
        BiometricKeyService biometric;
        // The store lasts for the whole test, so the failed attempts of the previous pass would
        // still be counted here. It is cleared before enableBiometrics(), which writes its entry
        // into the same store.
        store->values.clear();
        enableBiometrics();
        // A cancelled system prompt leaves the screen waiting for the password, as the shots need.
        verification->otherwise = VerificationResult::cancelled();
        auto* screen = place(new UnlockScreen(&vault, &biometric, nullptr, timers));
        ASSERT_TRUE(waitUntil([&] { return screen->isPrepared(); }));
        test::childNamed<PasswordField>(screen, "unlockPassword")->setText(QStringLiteral("geheim"));
        test::saveShot(root.get(), "unlock-" + theme);

        // Four failures give the shot with the error message; the fifth, below, gives the one with
        // the lockout. The countdown stands still in it because the timers are manual.
        for (int i = 0; i < 4; ++i)
            runTask(screen->attemptPasswordUnlock(QStringLiteral("falsch")));
        test::saveShot(root.get(), "unlock-error-" + theme);
        runTask(screen->attemptPasswordUnlock(QStringLiteral("falsch")));
        test::saveShot(root.get(), "unlock-lockout-" + theme);
        clearRoot();
    });
}

TEST_F(AccessScreenshots, DISABLED_RecoverySettings) {
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        root->show();
        auto* dialog = new RecoverySettingsDialog(&vault, root.get());
        dialog->open();
        test::saveShot(dialog, "recovery-settings-inactive-" + theme);
        dialog->done(0);
        delete dialog;

        vault.recoveryEnabled = true;
        // Writing the field of the fake sends no signal, so a new dialog is built to pick up the
        // changed state.
        dialog = new RecoverySettingsDialog(&vault, root.get());
        dialog->open();
        test::saveShot(dialog, "recovery-settings-active-" + theme);
        // The action waits for a password prompt that this same function has to answer, so it is
        // started detached; waiting for its end here would block before the prompt is filled in.
        runDetached(dialog->runRecoveryAction(RecoverySettingsDialog::Action::regenerate), QStringLiteral("shot"));
        test::settleForShot();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("masterPasswordPrompt") && w->isVisible()) {
                test::saveShot(w, "recovery-prompt-" + theme);
                // The fake compares the entry with its own password and would otherwise throw, and
                // no code would appear.
                w->findChild<QLineEdit*>()->setText(vault.password);
                static_cast<QDialog*>(w)->accept();
            }
        ASSERT_TRUE(waitUntil([&] { return dialog->shownCode().has_value(); }));
        test::saveShot(dialog, "recovery-settings-code-" + theme);
        dialog->done(0);
        delete dialog;
    });
}

}  // namespace
}  // namespace lockmere::test

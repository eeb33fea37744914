// Screenshots of the access screens, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='AccessScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/async/Detached.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoverySettingsDialog.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/Screenshots.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace lockmere::test {
namespace {

class AccessScreenshots : public AccessScreenFixture {
protected:
    void SetUp() override {
        AccessScreenFixture::SetUp();
        UnlockLockout::setTickMsForTesting(1000);  // the lockout line stays up for the picture
    }
    void TearDown() override {
        applyAppTheme(buildDarkTheme());
        AccessScreenFixture::TearDown();
    }
    template <typename F>
    void forBothThemes(F shoot) {
        for (const QSize size : {QSize(380, 560), QSize(480, 720)}) {
            for (bool dark : {true, false}) {
                applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
                root->resize(size);
                shoot(QStringLiteral("%1-").arg(size.width()) +
                      (dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
    }
    void clearRoot() {
        while (QLayoutItem* item = rootLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
};

TEST_F(AccessScreenshots, DISABLED_SetupWizardPages) {
    RecoveryCodeConfirmation::setSeedForTesting(7);
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        BiometricKeyService biometric;
        auto* wizard = place(new SetupWizard(&vault, &biometric));
        processEventsFor(20);
        test::saveShot(root.get(), "setup-welcome-" + theme, 120);

        wizard->createNewButton()->click();
        wizard->passwordField()->setText(QStringLiteral("abc"));
        wizard->confirmationField()->setText(QStringLiteral("abd"));
        wizard->passwordNextButton()->click();
        test::saveShot(root.get(), "setup-password-errors-" + theme, 120);
        wizard->passwordField()->setText(QStringLiteral("Korrekt-Pferd-Batterie-42"));
        wizard->confirmationField()->setText(QStringLiteral("Korrekt-Pferd-Batterie-42"));
        test::saveShot(root.get(), "setup-password-" + theme, 120);
        wizard->passwordNextButton()->click();
        test::saveShot(root.get(), "setup-recovery-offer-" + theme, 120);
        wizard->activateRecoveryButton()->click();
        test::saveShot(root.get(), "setup-recovery-code-" + theme, 120);
        wizard->codeSavedBox()->setChecked(true);
        wizard->confirmation()->fields().at(1)->setText(QStringLiteral("falsch"));
        wizard->confirmation()->confirmButton()->click();
        test::saveShot(root.get(), "setup-recovery-confirm-" + theme, 120);
        wizard->proceedAfterRecovery();
        test::saveShot(root.get(), "setup-biometrics-" + theme, 120);
        clearRoot();
    });
    RecoveryCodeConfirmation::setSeedForTesting(std::nullopt);
}

TEST_F(AccessScreenshots, DISABLED_UnlockScreen) {
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        VaultRecord record;
        record.id = QStringLiteral("a");
        record.name = QStringLiteral("Privat");
        vault.record = record;
        BiometricKeyService biometric;
        store->values.clear();
        enableBiometrics();
        verification->otherwise = VerificationResult::cancelled();
        auto* screen = place(new UnlockScreen(&vault, &biometric));
        ASSERT_TRUE(waitUntil([&] { return screen->isPrepared(); }));
        screen->passwordField()->setText(QStringLiteral("geheim"));
        test::saveShot(root.get(), "unlock-" + theme, 120);

        for (int i = 0; i < 4; ++i)
            runTask(screen->attemptPasswordUnlock(QStringLiteral("falsch")));
        processEventsFor(600);  // the shake comes to rest
        test::saveShot(root.get(), "unlock-error-" + theme, 120);
        runTask(screen->attemptPasswordUnlock(QStringLiteral("falsch")));
        processEventsFor(600);
        test::saveShot(root.get(), "unlock-lockout-" + theme, 120);
        clearRoot();
    });
}

TEST_F(AccessScreenshots, DISABLED_RecoverySettings) {
    forBothThemes([&](const QString& theme) {
        FakeVaultAccess vault;
        root->show();
        auto* dialog = new RecoverySettingsDialog(&vault, root.get());
        dialog->open();
        test::saveShot(dialog, "recovery-settings-inactive-" + theme, 120);
        dialog->done(0);
        delete dialog;

        vault.recoveryEnabled = true;
        dialog = new RecoverySettingsDialog(&vault, root.get());
        dialog->open();
        test::saveShot(dialog, "recovery-settings-active-" + theme, 120);
        runDetached(dialog->runRecoveryAction(RecoverySettingsDialog::Action::regenerate), QStringLiteral("shot"));
        processEventsFor(50);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("masterPasswordPrompt") && w->isVisible()) {
                test::saveShot(w, "recovery-prompt-" + theme, 120);
                w->findChild<QLineEdit*>()->setText(vault.password);
                static_cast<QDialog*>(w)->accept();
            }
        ASSERT_TRUE(waitUntil([&] { return dialog->shownCode().has_value(); }));
        test::saveShot(dialog, "recovery-settings-code-" + theme, 120);
        dialog->done(0);
        delete dialog;
    });
}

}  // namespace
}  // namespace lockmere::test

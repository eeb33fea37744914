// Screenshots of the settings tab, the vault manager, the change-password dialog, the
// forgotten-password screen and the feedback screen in both themes; not a check. Run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='SettingsScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/biometric/BiometricKeyService.h"
#include "app/shell/feedback/FeedbackClient.h"
#include "app/shell/feedback/FeedbackScreen.h"
#include "app/shell/password/ChangeMasterPasswordDialog.h"
#include "app/shell/password/ForgotPasswordScreen.h"
#include "app/shell/password/RecoveryResetScreen.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/shell/vaults/VaultManagerSheet.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/BusyButton.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <utility>

namespace lockmere {
namespace {

// Fixture that fills the vault fake with varied records and puts the theme back afterwards, since
// the theme applies to the whole application and outlives a single test.
class SettingsScreenshots : public test::ScreenFixture {
protected:
    // `twoVaults()` has to run first: index 1 is changed in place, and the record appended after
    // it is reached as index 2. The result mixes a shared vault, a firm vault and a failed unlock,
    // so that one shot of the manager shows several kinds of row.
    void populate() {
        twoVaults();
        vaults->records[1].isShared = true;
        vaults->records << test::record(QStringLiteral("c"), QStringLiteral("Firma GmbH"));
        vaults->records[2].isFirmVault = true;
        vaults->records[2].isShared = true;
        // The sets and the error map are keyed by the record's id, not by its index or name.
        vaults->unlocked.insert(QStringLiteral("c"));
        vaults->visible.insert(QStringLiteral("c"));
        vaults->errors[QStringLiteral("b")] = QStringLiteral("Master-Passwort passt nicht zu diesem Tresor.");
        vaults->vaultData->categories = {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Arbeit")};
        vaults->recoveryEnabled = true;
    }

    BiometricKeyService biometric;
    ThemeController theme;
    // As a member it runs when the fixture is destroyed, so the dark theme also returns after a
    // test that ended early.
    const test::OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // the tests switch it
};

// Makes six passes, three widths by two themes, over the same navigator. Each pass pushes three
// pages and pops three, so the next one starts on the base page again.
TEST_F(SettingsScreenshots, DISABLED_AllScreens) {
    // A fixed version keeps the images the same from build to build; it is cleared again at the
    // end because it is global to the application.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0+1"));
    populate();
    // The base page stays at the bottom of the stack, so the last pop of a pass still has a page
    // to return to.
    navigator->push(new Page(QStringLiteral("/")));
    for (const auto& [width, dark] : {std::pair{380, true}, std::pair{380, false}, std::pair{480, true},
                                      std::pair{480, false}, std::pair{1500, true}, std::pair{1500, false}}) {
        // Root and navigator are both given the new width, while each keeps its own height.
        root->resize(width, root->height());
        navigator->resize(width, navigator->height());
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        const QString suffix =
            QStringLiteral("-%1").arg(width) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));

        auto* tab = show(new SettingsTab(*vaults, biometric, theme));
        // Without this wait the shot could show the check still running. The result is not looked
        // at, so after a timeout the shot is taken all the same.
        test::waitUntil([tab] { return !tab->checkingSecurityStatus(); });
        test::saveShot(root.get(), QStringLiteral("settings-tab") + suffix);
        if (auto* scroll = tab->findChild<QScrollArea*>()) {
            // The range comes from the laid-out page, so it is read after the first shot: a
            // maximum of 600 puts the middle shot at 300. If everything fits, the maximum is 0 and
            // the three shots look alike.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            test::saveShot(root.get(), QStringLiteral("settings-tab-middle") + suffix);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            test::saveShot(root.get(), QStringLiteral("settings-tab-end") + suffix);
        }

        showVaultManagerSheet(tab, *vaults);
        test::saveShot(root.get(), QStringLiteral("vault-manager") + suffix);
        // The sheet is closed and given time to go, or it would still cover the root in the
        // following shots.
        openSheet()->close();
        test::settleForShot();

        auto* dialog = new ChangeMasterPasswordDialog(*vaults, tab);
        dialog->open();
        test::childNamed<QLineEdit>(dialog, "newPassword")->setText(QStringLiteral("abcdefghijkl"));
        // Validation is called directly, so the shot shows its outcome for twelve lowercase
        // letters with the other fields untouched, and no password change is started.
        dialog->validateForm();
        test::saveShot(dialog, QStringLiteral("change-password") + suffix);
        delete dialog;
        // Only a running event loop deletes later; the dialog's scrim goes that way.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto* forgot = show(new ForgotPasswordScreen(*vaults));
        test::childNamed<QLineEdit>(forgot->recoveryReset(), "recoveryNewPassword")
            ->setText(QStringLiteral("Sommer2024!Regen"));
        test::saveShot(root.get(), QStringLiteral("forgot-password") + suffix);
        navigator->pop();

        auto* feedback = show(new FeedbackScreen(std::make_shared<SignedOutFeedbackClient>()));
        test::saveShot(root.get(), QStringLiteral("feedback") + suffix);
        // Only four characters are entered before the click on send, so that the second shot shows
        // how the screen answers such a message.
        test::childNamed<QPlainTextEdit>(feedback, "feedbackText")->setPlainText(QStringLiteral("kurz"));
        QTest::mouseClick(test::childNamed<BusyButton>(feedback, "feedbackSendButton"), Qt::LeftButton);
        test::saveShot(root.get(), QStringLiteral("feedback-error") + suffix);
        // The first pop removes the feedback screen, the second the settings tab that lay under it
        // since the start of the pass.
        navigator->pop();
        navigator->pop();
        test::settleForShot();
        // Pages handed to `deleteLater` are destroyed here, before the next pass changes the width
        // and the theme.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::setApplicationVersion(QString());
}

}  // namespace
}  // namespace lockmere

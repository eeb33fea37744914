#include "app/core/recovery/RecoveryCode.h"
#include "app/shell/password/ForgotPasswordScreen.h"
#include "app/shell/password/RecoveryResetScreen.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

namespace lockmere {
namespace {

using test::drainEvents;
using test::waitUntil;

const QString kGoodPassword = QStringLiteral("Abcdefghij12");

// The screen under test isn't built here but taken from the ForgotPasswordScreen, which provides
// it as one of its tabs. The screen pointer is therefore only borrowed.
class RecoveryResetScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // A fresh, valid code is generated for each test, so expectations are built from this
        // member and never from a fixed text.
        code = generateRecoveryCode();
        forgot = show(new ForgotPasswordScreen(*vaults));
        screen = forgot->recoveryReset();
    }

    void fill(const QString& codeText, const QString& password, const QString& confirm) {
        test::childNamed<QPlainTextEdit>(screen, "recoveryCodeField")->setPlainText(codeText);
        test::childNamed<QLineEdit>(screen, "recoveryNewPassword")->setText(password);
        test::childNamed<QLineEdit>(screen, "recoveryConfirmPassword")->setText(confirm);
    }
    // Draining events lets the form checks finish before this returns, so their errors can be read
    // at once. A reset that passes the checks may still be running and has to be awaited.
    void press() {
        QTest::mouseClick(test::childNamed<BusyButton>(screen, "recoveryResetButton"), Qt::LeftButton);
        drainEvents();
    }
    // Filters the call log down to the resets. An empty list proves that a form was stopped before
    // it reached the vaults.
    QStringList resets() const { return vaults->calls.filter(QStringLiteral("resetPasswordWithRecoveryCode")); }

    QString code;
    ForgotPasswordScreen* forgot = nullptr;
    RecoveryResetScreen* screen = nullptr;
};

TEST_F(RecoveryResetScreenTest, ChecksRunInOrderAndNothingReachesTheVaultsOnAFailure) {
    // 24 known words whose checksum does not match (all zero entropy ends in "art").
    const QString badChecksum = QStringList(24, QStringLiteral("abandon")).join(QLatin1Char(' '));
    struct Case {
        QString code, password, confirm, message;
    };
    // The first row breaks all three rules at once and shows which one wins. "ÄöÜßäöüÄöÜ12" has
    // exactly 12 characters, so it passes the length check and fails only because umlauts don't
    // count as upper case. In the last row the added "!" leaves the confirmation as the only
    // fault.
    const Case cases[] = {
        // An invalid code and a weak password: only the code message.
        {badChecksum, "kurz", "anders", "Ungueltiger Recovery-Code (24 Woerter, BIP39)."},
        {"wort1 wort2 wort3", kGoodPassword, kGoodPassword, "Ungueltiger Recovery-Code (24 Woerter, BIP39)."},
        {code, "Ab1", "Ab1", "Mindestens 12 Zeichen erforderlich."},
        {code, "ÄöÜßäöüÄöÜ12", "ÄöÜßäöüÄöÜ12", "Mindestens ein Großbuchstabe erforderlich."},
        {code, kGoodPassword, kGoodPassword + "!", "Passwoerter stimmen nicht ueberein."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        fill(c.code, c.password, c.confirm);
        press();
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(screen->errorMessage().has_value());
        EXPECT_EQ(*screen->errorMessage(), c.message);
        EXPECT_EQ(test::childNamed<QLabel>(screen, "recoveryError")->text(), c.message);
        EXPECT_TRUE(test::childNamed<QLabel>(screen, "recoveryError")->isVisibleTo(screen));
    }
    // Checked once after the loop, since the log collects the calls of all rows.
    EXPECT_TRUE(resets().isEmpty());
}

TEST_F(RecoveryResetScreenTest, ATrimmedCodeAndAShortStrongPasswordResetEveryVault) {
    // The number the vaults report as reset, which comes back as "2 Tresor(e)" in the success
    // text.
    vaults->resetCount = 2;
    fill(QStringLiteral("  \n") + code + QStringLiteral(" \n\t"), kGoodPassword, kGoodPassword);
    press();
    ASSERT_TRUE(waitUntil([this] { return screen->successMessage().has_value(); }));
    // The brackets in the log entry make stray blanks visible: the code must arrive without the
    // spaces, newlines and tab typed around it. Comparing the whole list also proves that there
    // was exactly one call.
    EXPECT_EQ(resets(), QStringList{QStringLiteral("resetPasswordWithRecoveryCode [%1] %2").arg(code, kGoodPassword)});
    EXPECT_EQ(*screen->successMessage(),
              QStringLiteral("Erfolg! 2 Tresor(e) wiederhergestellt. Du kannst dich jetzt mit dem neuen Passwort "
                             "einloggen."));
    EXPECT_TRUE(test::childNamed<QWidget>(screen, "recoverySuccess")->isVisibleTo(screen));
    EXPECT_FALSE(screen->errorMessage().has_value());
    // After a success neither the recovery code nor the new password may stay in the form.
    EXPECT_TRUE(test::childNamed<QPlainTextEdit>(screen, "recoveryCodeField")->toPlainText().isEmpty());
    EXPECT_TRUE(test::childNamed<QLineEdit>(screen, "recoveryNewPassword")->text().isEmpty());
    EXPECT_TRUE(test::childNamed<QLineEdit>(screen, "recoveryConfirmPassword")->text().isEmpty());
    EXPECT_FALSE(screen->isBusy());

    // A failed check keeps the earlier success box; the next reset clears it.
    fill(QStringLiteral("falsch"), kGoodPassword, kGoodPassword);
    // The text "falsch" fails the code check, which needs no vault, so the result can be read
    // without waiting.
    press();
    EXPECT_TRUE(test::childNamed<QWidget>(screen, "recoverySuccess")->isVisibleTo(screen));
    EXPECT_TRUE(screen->errorMessage().has_value());
}

// A vault created after recovery was switched on has no slot and keeps its old password: the
// result names it.
TEST_F(RecoveryResetScreenTest, TheResultNamesTheVaultsItCouldNotReset) {
    vaults->resetCount = 1;
    vaults->withoutRecovery = {QStringLiteral("Arbeit"), QStringLiteral("Verein")};
    fill(code, kGoodPassword, kGoodPassword);
    press();
    ASSERT_TRUE(waitUntil([this] { return screen->successMessage().has_value(); }));
    // The names are joined with a comma in a second paragraph. That paragraph depends on the list:
    // in the test before this one no names are set, and the message ends after its first line.
    EXPECT_EQ(*screen->successMessage(),
              QStringLiteral("Erfolg! 1 Tresor(e) wiederhergestellt. Du kannst dich jetzt mit dem neuen Passwort "
                             "einloggen.\nNicht zurückgesetzt (ohne Recovery-Code): Arbeit, Verein. Diese Tresore "
                             "öffnen weiterhin nur mit ihrem bisherigen Passwort."));
}

TEST_F(RecoveryResetScreenTest, FailuresOfTheResetAndTheBusyState) {
    test::Gate gate;
    // Gate and failure are set together: the reset stays pending until the gate opens and only
    // then fails, which leaves time to look at the busy state.
    vaults->gate = &gate;
    vaults->failure = std::make_exception_ptr(
        VaultServiceException(QStringLiteral("Recovery-Code passt zu keinem Tresor auf diesem Gerät.")));
    fill(code, kGoodPassword, kGoodPassword);
    press();
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(test::childNamed<BusyButton>(screen, "recoveryResetButton")->isEnabled());
    // While busy the button shows no caption. It comes back once the reset has ended, as checked
    // further down.
    EXPECT_TRUE(test::childNamed<BusyButton>(screen, "recoveryResetButton")->text().isEmpty());
    gate.open();
    ASSERT_TRUE(waitUntil([this] { return !screen->isBusy(); }));
    // Comparing the optional itself also covers the case without a message: the check then fails
    // instead of dereferencing nothing.
    EXPECT_EQ(screen->errorMessage(), QStringLiteral("Recovery-Code passt zu keinem Tresor auf diesem Gerät."));
    EXPECT_EQ(test::childNamed<BusyButton>(screen, "recoveryResetButton")->text(),
              QStringLiteral("Tresor wiederherstellen"));
    // Unlike after a success, the fields keep their content, which the second press below relies
    // on.
    EXPECT_EQ(test::childNamed<QLineEdit>(screen, "recoveryNewPassword")->text(), kGoodPassword);

    // The form isn't filled again and the gate is already open, so this press repeats the reset
    // with the kept input. The exception is of a general type, so its text "io" is replaced by the
    // general message.
    vaults->failure = std::make_exception_ptr(std::runtime_error("io"));
    press();
    ASSERT_TRUE(waitUntil([this] { return !screen->isBusy(); }));
    EXPECT_EQ(screen->errorMessage(), QStringLiteral("Wiederherstellung fehlgeschlagen. Bitte erneut versuchen."));
    // Both attempts reached the vaults, so the first failure didn't block the second.
    EXPECT_EQ(resets().size(), 2);
}

// The eye switches the echo mode of the new password alone, and the confirmation stays hidden. Its
// tooltip names what the next click will do, so it changes from "anzeigen" to "verbergen" together
// with the mode.
TEST_F(RecoveryResetScreenTest, TheEyeShowsOnlyTheNewPasswordAndTheMeterFollows) {
    EXPECT_EQ(test::childNamed<QLineEdit>(screen, "recoveryNewPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(test::childNamed<QAction>(screen, "recoveryEyeAction")->toolTip(), QStringLiteral("Passwort anzeigen"));
    test::childNamed<QAction>(screen, "recoveryEyeAction")->trigger();
    EXPECT_EQ(test::childNamed<QLineEdit>(screen, "recoveryNewPassword")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(test::childNamed<QLineEdit>(screen, "recoveryConfirmPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(test::childNamed<QAction>(screen, "recoveryEyeAction")->toolTip(), QStringLiteral("Passwort verbergen"));
    EXPECT_FALSE(screen->obscurePassword());

    // Setting the text is enough to update the meter; no key presses are needed. Only a lower
    // bound of the score is checked, so the exact rating of this long phrase may vary.
    test::childNamed<QLineEdit>(screen, "recoveryNewPassword")
        ->setText(QStringLiteral("Korrekt-Pferd-Batterie-Heftklammer-42"));
    EXPECT_GE(test::childNamed<PasswordStrengthMeter>(screen, "recoveryStrengthMeter")->score(), 3);
}

TEST_F(RecoveryResetScreenTest, ThreeTabsInOrder) {
    EXPECT_EQ(forgot->appBar()->title(), QStringLiteral("Passwort vergessen?"));
    QTabBar* tabs = forgot->tabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Recovery-Code"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Emergency"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Tresor loeschen"));
    // The recovery code tab is the one open at the start, before any tab has been chosen.
    EXPECT_EQ(forgot->tabView()->currentWidget(), screen);
    // Selecting a tab in the bar must also switch the page in the separate view. The other two
    // pages are recognised by object name, so this test doesn't need their types.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(forgot->tabView()->currentWidget()->objectName(), QStringLiteral("EmergencyRecoveryScreen"));
    tabs->setCurrentIndex(2);
    EXPECT_EQ(forgot->tabView()->currentWidget()->objectName(), QStringLiteral("CloudResetRequestScreen"));
}

}  // namespace
}  // namespace lockmere

#include "app/core/biometric/BiometricKeyService.h"
#include "app/shell/password/ChangeMasterPasswordDialog.h"
#include "app/ui/widgets/BusyButton.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

namespace lockmere {
namespace {

using test::drainEvents;
using test::keyOf;
using test::waitUntil;

const QString kGood = QStringLiteral("Abcdefghij12");  // 12 characters, all classes

class ChangeMasterPasswordDialogTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        twoVaults();
        home = show(new Page(QStringLiteral("Einstellungen")));
        dialog = new ChangeMasterPasswordDialog(*vaults, home);
        dialog->open();
        drainEvents();
    }
    void TearDown() override {
        // The dialog was built on the fixture's vaults and page, so it goes before the base
        // fixture is torn down. If it is already gone, the QPointer is null and the delete does
        // nothing.
        delete dialog;
        ScreenFixture::TearDown();
    }

    void fill(const QString& current, const QString& next, const QString& confirm) {
        test::childNamed<QLineEdit>(dialog, "currentPassword")->setText(current);
        test::childNamed<QLineEdit>(dialog, "newPassword")->setText(next);
        test::childNamed<QLineEdit>(dialog, "confirmPassword")->setText(confirm);
    }
    void press() { QTest::mouseClick(test::childNamed<BusyButton>(dialog, "changePasswordButton"), Qt::LeftButton); }
    // Returns an empty string for a hidden label, whatever text it still holds, so "no error" has
    // a single form in the tables. Visibility is judged relative to the window, so it doesn't
    // matter whether the window itself is on screen.
    static QString shown(QLabel* label) { return label->isVisibleTo(label->window()) ? label->text() : QString(); }

    Page* home = nullptr;
    QPointer<ChangeMasterPasswordDialog> dialog;
};

TEST_F(ChangeMasterPasswordDialogTest, FormChecksWhenTheButtonIsPressed) {
    struct Case {
        QString current, next, confirm;
        QString currentError, newError, confirmError;
    };
    // In the first row both new fields are empty and therefore equal, so no mismatch is reported.
    // "Abcdefghijkl" has 12 letters but no digit, "abcdefghij12" has the length but no upper case,
    // and "Ab1" has every class but only 3 characters.
    const Case cases[] = {
        {"", "", "", "Pflichtfeld", "Pflichtfeld", ""},
        {"alt", "Abcdefghijkl", "Abcdefghijkl", "", "Mindestens eine Ziffer erforderlich.", ""},
        {"alt", "abcdefghij12", "abcdefghij12", "", "Mindestens ein Großbuchstabe erforderlich.", ""},
        {"alt", "Ab1", "Ab1", "", "Mindestens 12 Zeichen erforderlich.", ""},
        {"alt", kGood, kGood + "x", "", "", "Stimmt nicht überein"},
    };
    // All rows use the same dialog, so each one also proves that earlier errors disappear: the
    // "Pflichtfeld" under the current password from row one must be gone in row two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        fill(c.current, c.next, c.confirm);
        press();
        drainEvents();
        EXPECT_EQ(shown(test::childNamed<QLabel>(dialog, "currentPasswordError")), c.currentError);
        EXPECT_EQ(shown(test::childNamed<QLabel>(dialog, "newPasswordError")), c.newError);
        EXPECT_EQ(shown(test::childNamed<QLabel>(dialog, "confirmPasswordError")), c.confirmError);
    }
    EXPECT_TRUE(vaults->calls.filter(QStringLiteral("changeMasterPassword")).isEmpty());

    // 12 characters are enough; the hint about 16 is shown nowhere.
    fill(QStringLiteral("alt"), kGood, kGood);
    // Validation is called directly instead of pressing the button, so a valid form is checked
    // without starting a change.
    EXPECT_TRUE(dialog->validateForm());
    EXPECT_EQ(shown(test::childNamed<QLabel>(dialog, "newPasswordError")), QString());
}

// Only the current vault changes: the dialog names it and, with more vaults on the device, says
// that the others keep their password.
TEST_F(ChangeMasterPasswordDialogTest, NamesTheVaultItChangesAndThatOthersKeepTheirPassword) {
    // Collects the text of every label at any depth, hidden ones included, so the negative check
    // below means that the sentence is nowhere in the dialog.
    auto texts = [](QWidget* dialog) {
        QStringList out;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            out.append(label->text());
        return out.join(QLatin1Char('\n'));
    };
    EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Gilt für den Tresor „Privat“.")));
    EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Andere Tresore behalten ihr bisheriges Master-Passwort.")));

    vaults->records = {vaults->records.first()};
    // Built after the record list has shrunk to one and never opened, so the texts must already be
    // right after construction.
    auto* single = new ChangeMasterPasswordDialog(*vaults, home);
    EXPECT_TRUE(texts(single).contains(QStringLiteral("Gilt für den Tresor „Privat“.")));
    EXPECT_FALSE(texts(single).contains(QStringLiteral("Andere Tresore")));
    delete single;
}

TEST_F(ChangeMasterPasswordDialogTest, ADoublePressChangesOnce) {
    test::Gate gate;
    // The gate holds the change halfway so the busy state can be observed. It is a local object,
    // so the test has to open it and wait for the end before returning.
    vaults->gate = &gate;
    fill(QStringLiteral("alt"), kGood, kGood);
    press();
    drainEvents();
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(test::childNamed<BusyButton>(dialog, "changePasswordButton")->isEnabled());
    test::childNamed<BusyButton>(dialog, "changePasswordButton")->click();  // even a press that reaches the button
    // Calling submit directly bypasses the disabled button and tests the dialog's own busy check.
    // The gate is still closed, so this second call has to return without waiting for the vaults.
    test::runTask(dialog->submitChangeMasterPassword());
    gate.open();
    // Closing may hide the dialog or delete it, and both count as done. The null test has to come
    // first.
    ASSERT_TRUE(waitUntil([this] { return !dialog || !dialog->isVisible(); }));
    EXPECT_EQ(vaults->calls.filter(QStringLiteral("changeMasterPassword")).size(), 1);
    EXPECT_EQ(snackbarText(), QStringLiteral("Master-Passwort geändert"));
}

TEST_F(ChangeMasterPasswordDialogTest, ErrorsKeepTheDialogOpen) {
    struct Case {
        std::exception_ptr error;
        QString message;
    };
    // The text of a VaultServiceException is shown to the user as it is. Any other exception gives
    // the general message, so "disk full" must not appear.
    const Case cases[] = {
        {std::make_exception_ptr(VaultServiceException(QStringLiteral("Aktuelles Passwort ist falsch."))),
         QStringLiteral("Aktuelles Passwort ist falsch.")},
        {std::make_exception_ptr(std::runtime_error("disk full")),
         QStringLiteral("Master-Passwort konnte nicht geändert werden.")},
    };
    for (const Case& c : cases) {
        // The wait below ends on any snackbar text, so the message of the previous row has to go
        // first or it would end the wait at once.
        clearSnackbar();
        vaults->failure = c.error;
        fill(QStringLiteral("falsch"), kGood, kGood);
        press();
        ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
        EXPECT_EQ(snackbarText(), c.message);
        EXPECT_EQ(SnackbarHost::of(navigator)->currentDurationMs(), 4000);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isBusy());
        EXPECT_TRUE(test::childNamed<BusyButton>(dialog, "changePasswordButton")->isEnabled());
        // The typed password survives a failure, so the user can correct the current password and
        // try again.
        EXPECT_EQ(test::childNamed<QLineEdit>(dialog, "newPassword")->text(), kGood);
    }
}

// The store starts with 0x01 for "a" and 0xb1 for "b", while "c" is unlocked with 0xc1 but has no
// entry. After the change "a" holds the new key 0xa1, "b" is untouched and "c" has been added,
// which makes three entries.
TEST_F(ChangeMasterPasswordDialogTest, BiometricKeysAreRenewedAndLockedVaultsKeepTheirs) {
    vaults->unlockedKeys[QStringLiteral("c")] = 0xc1;
    store->values[BiometricKeyService::enabledEntry()] = QStringLiteral("true");
    store->values[BiometricKeyService::keysEntry()] = QString::fromStdString(nlohmann::json{
        {"a", keyOf(0x01).toBase64().toStdString()},
        {"b", keyOf(0xb1).toBase64().toStdString()}}.dump());
    fill(QStringLiteral("alt"), kGood, kGood);
    // Looked up before the press, because the dialog may be gone once the change has succeeded.
    QLineEdit* newField = test::childNamed<QLineEdit>(dialog, "newPassword");
    press();
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Master-Passwort geändert"); }));
    // 161 is 0xa1 in decimal, the same key that is expected for "a" in the list below.
    EXPECT_TRUE(vaults->calls.contains(QStringLiteral("storeLegacyBiometricKeyIfEnabled 161")));
    const nlohmann::json stored = nlohmann::json::parse(store->values[BiometricKeyService::keysEntry()].toStdString());
    EXPECT_EQ(stored.size(), 3u);
    // With the default "", a missing entry fails the comparison instead of throwing.
    EXPECT_EQ(stored.value("a", ""), keyOf(0xa1).toBase64().toStdString());
    EXPECT_EQ(stored.value("b", ""), keyOf(0xb1).toBase64().toStdString());
    EXPECT_EQ(stored.value("c", ""), keyOf(0xc1).toBase64().toStdString());
    // The field belongs to the dialog, so its pointer may be used only while the dialog lives. If
    // it does, the new password must have been wiped.
    if (dialog)
        EXPECT_TRUE(newField->text().isEmpty());
}

TEST_F(ChangeMasterPasswordDialogTest, BiometricsOffWritesNoKey) {
    fill(QStringLiteral("alt"), kGood, kGood);
    press();
    // Waiting for the success message first makes the two checks below meaningful: they look at
    // the state after the change, not before it.
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Master-Passwort geändert"); }));
    EXPECT_TRUE(vaults->calls.filter(QStringLiteral("storeLegacy")).isEmpty());
    EXPECT_FALSE(store->values.contains(BiometricKeyService::keysEntry()));
}

}  // namespace
}  // namespace lockmere

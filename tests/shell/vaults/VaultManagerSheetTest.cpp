/*
 * Operates the vault manager sheet the way a user does, by clicking tiles, boxes and dialog
 * buttons, and then compares the fake service's call log, the snackbar text and the navigator's
 * route. A test fills the fake first and opens the sheet afterwards. Actions finish in the event
 * loop, so each click is followed by drainEvents() or waitUntil() before the result is checked.
 * Failures are planted shortly before the action that should meet them, because the fake uses each
 * one up on a single operation.
 */
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/VaultFailures.h"
#include "app/shell/vaults/CreateVaultDialog.h"
#include "app/shell/vaults/RenameVaultDialog.h"
#include "app/shell/vaults/VaultManagerSheet.h"
#include "app/shell/vaults/VaultManagerTile.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <nlohmann/json.hpp>

namespace lockmere {
namespace {

using test::drainEvents;
using test::keyOf;
using test::record;
using test::waitUntil;

// Puts a settings page under the sheet, so that a test can tell "returned to the start page" from
// "stayed where it was".
class VaultManagerSheetTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        home = show(new Page(QStringLiteral("Einstellungen")));
    }

    // Returns null if no sheet was opened or if its content is of another type. Pending events are
    // handled first, so callers get a sheet that has settled.
    VaultManagerSheet* openManager() {
        BottomSheet* bottom = showVaultManagerSheet(home, *vaults);
        drainEvents();
        return bottom ? qobject_cast<VaultManagerSheet*>(bottom->content()) : nullptr;
    }

    // Reads the entries from a menu that is built but not shown. The caller owns what buildMenu()
    // returns, so the menu is deleted here, after the texts have been copied.
    static QStringList menuLabels(VaultManagerTile* tile) {
        QStringList labels;
        std::unique_ptr<QMenu> menu(tile->buildMenu());
        for (QAction* action : menu->actions())
            labels << action->text();
        return labels;
    }

    // The condition stores the dialog as it tests for it. After two seconds without one the result
    // is null, which callers have to check.
    template <typename Dialog>
    Dialog* waitForDialog() {
        Dialog* dialog = nullptr;
        waitUntil([&] { return (dialog = openDialogOf<Dialog>()) != nullptr; }, 2000);
        return dialog;
    }

    // Opens the create dialog from the header, types `name`, sets the company flag and presses
    // "Erstellen".
    CreateVaultDialog* typeNewVault(VaultManagerSheet* sheet, const QString& name, bool firm = false) {
        QTest::mouseClick(sheet->headerCreateButton(), Qt::LeftButton);
        auto* dialog = waitForDialog<CreateVaultDialog>();
        if (!dialog)
            return nullptr;
        test::childNamed<QLineEdit>(dialog, "vaultNameField")->setText(name);
        // A single click only turns the flag on if the switch starts out off, which is what a
        // newly opened dialog is expected to show.
        if (firm)
            QTest::mouseClick(test::childNamed<ToggleSwitch>(dialog, "firmVaultSwitch"), Qt::LeftButton);
        QTest::mouseClick(test::childNamed<QPushButton>(dialog, "createVaultButton"), Qt::LeftButton);
        // This may already carry out the creation and close the dialog, so the returned pointer
        // should only be used further where the dialog is expected to stay open.
        drainEvents();
        return dialog;
    }

    Page* home = nullptr;
};

TEST_F(VaultManagerSheetTest, StatusTextsAndMenuEntriesOverCurrentUnlockedSharedAndCount) {
    enum Kind { personal, shared, firm };
    struct Case {
        bool current;
        bool unlocked;
        Kind kind;
        // The number of vaults in all, the tested one included.
        int count;
        QString status;
        QStringList menu;
    };
    const QString rename = QStringLiteral("Umbenennen"), share = QStringLiteral("Teilen"),
                  remove = QStringLiteral("Löschen");
    // The current vault can be shared but not deleted. Another vault can be deleted unless it is a
    // company vault, which leaves a company vault that is not current with renaming only.
    const Case cases[] = {
        {true, true, personal, 1, QStringLiteral("Aktiv"), {rename, share}},
        {true, true, shared, 1, QStringLiteral("Aktiv • Geteilt"), {rename, share}},
        {true, true, firm, 2, QStringLiteral("Aktiv • Geteilt"), {rename, share}},
        {true, true, personal, 2, QStringLiteral("Aktiv"), {rename, share}},
        {false, true, personal, 2, QStringLiteral("Entsperrt"), {rename, remove}},
        {false, false, personal, 2, QStringLiteral("Gesperrt"), {rename, remove}},
        {false, true, shared, 3, QStringLiteral("Entsperrt • Geteilt"), {rename, remove}},
        {false, false, shared, 2, QStringLiteral("Gesperrt • Geteilt"), {rename, remove}},
        {false, true, firm, 2, QStringLiteral("Entsperrt • Geteilt"), {rename}},
        {false, false, firm, 3, QStringLiteral("Gesperrt • Geteilt"), {rename}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString() + " count " + std::to_string(c.count) + " kind " + std::to_string(c.kind));
        // The vault under test is "t"; the others fill the count, one of them current when "t" is not.
        VaultRecord tested = record(QStringLiteral("t"));
        // A company vault is marked as shared too, which is why its status also ends in "Geteilt".
        tested.isShared = c.kind != personal;
        tested.isFirmVault = c.kind == firm;
        vaults->records = {tested};
        // Starts at 1 because "t" already counts as one: a count of 3 adds "o1" and "o2".
        for (int i = 1; i < c.count; ++i)
            vaults->records << record(QStringLiteral("o%1").arg(i));
        // "o1" exists only from a count of 2 upwards, so a case that is not current must not use a
        // count of 1.
        vaults->currentId = c.current ? QStringLiteral("t") : QStringLiteral("o1");
        // The fake is shared by all cases; without this an unlocked "t" would carry over into the
        // next locked case.
        vaults->unlocked.clear();
        if (c.unlocked)
            vaults->unlocked.insert(QStringLiteral("t"));
        VaultManagerSheet* sheet = openManager();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->tiles().size(), c.count);
        VaultManagerTile* tile = sheet->tileFor(QStringLiteral("t"));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->statusLabel()->text(), c.status);
        EXPECT_EQ(menuLabels(tile), c.menu);
        // Visibility can only be switched for an unlocked vault.
        EXPECT_EQ(tile->visibilityBox()->isEnabled(), c.unlocked);
        // Each case needs a sheet built from its own records, so the old one has to be gone before
        // the next is opened.
        openSheet()->close();
        drainEvents();
    }
}

TEST_F(VaultManagerSheetTest, LockedVaultWithABackgroundErrorShowsItInRed) {
    twoVaults();
    vaults->errors[QStringLiteral("b")] = QStringLiteral("Falsches Passwort");
    // The current vault gets an error as well, to show that its tile leaves it out.
    vaults->errors[QStringLiteral("a")] = QStringLiteral("alt");
    VaultManagerSheet* sheet = openManager();
    EXPECT_EQ(sheet->tileFor(QStringLiteral("b"))->statusLabel()->text(),
              QStringLiteral("Gesperrt\nFalsches Passwort"));
    // The colour is checked through the "role" property that the label carries, not by looking at
    // pixels.
    EXPECT_EQ(sheet->tileFor(QStringLiteral("b"))->statusLabel()->property("role").toString(), QStringLiteral("error"));
    EXPECT_EQ(sheet->tileFor(QStringLiteral("a"))->statusLabel()->text(), QStringLiteral("Aktiv"));
    EXPECT_FALSE(sheet->tileFor(QStringLiteral("b"))->visibilityBox()->isEnabled());
}

TEST_F(VaultManagerSheetTest, TappingSwitchesAndReturnsHomeButNotOnTheCurrentVault) {
    twoVaults();
    VaultManagerSheet* sheet = openManager();
    QTest::mouseClick(sheet->tileFor(QStringLiteral("a")), Qt::LeftButton);
    // Nothing is expected to happen here, so there is no condition to wait for; the events are
    // drained and the sheet must still be open.
    drainEvents();
    EXPECT_FALSE(vaults->calls.join(',').contains(QStringLiteral("switchVault")));
    ASSERT_NE(openSheet(), nullptr);

    QTest::mouseClick(sheet->tileFor(QStringLiteral("b")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return topRoute() == QStringLiteral("/"); }));
    // A depth of 1 shows that the settings page was removed from the stack and not merely covered
    // by the start page.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(vaults->calls.contains(QStringLiteral("switchVault b")));
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(VaultManagerSheetTest, AFailedSwitchOrVisibilityChangeIsReported) {
    twoVaults();
    // The box of a locked vault is disabled and would swallow the click, so "b" has to be unlocked
    // first.
    vaults->unlocked.insert(QStringLiteral("b"));
    VaultManagerSheet* sheet = openManager();
    vaults->visibilityFailure = std::make_exception_ptr(vaultLockedError());
    QTest::mouseClick(sheet->tileFor(QStringLiteral("b"))->visibilityBox(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(snackbarText(), QStringLiteral("Tresor ist gesperrt."));
    // The click would have ticked the box; after the failure it must show the real state again.
    EXPECT_FALSE(sheet->tileFor(QStringLiteral("b"))->visibilityBox()->isChecked());

    // The planted failure is used up, so the same click now goes through.
    QTest::mouseClick(sheet->tileFor(QStringLiteral("b"))->visibilityBox(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(vaults->visible.count(QStringLiteral("b")));
    EXPECT_TRUE(sheet->tileFor(QStringLiteral("b"))->visibilityBox()->isChecked());

    // The earlier message would otherwise satisfy the wait for any text below at once.
    clearSnackbar();
    // A plain exception text such as "disk gone" must not reach the user, who gets a general
    // message instead.
    vaults->failure = std::make_exception_ptr(std::runtime_error("disk gone"));
    QTest::mouseClick(sheet->tileFor(QStringLiteral("b")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Tresor konnte nicht gewechselt werden."));
    EXPECT_EQ(topRoute(), QString());  // still the settings page, no return to "/"
    EXPECT_EQ(navigator->currentPage(), home);
}

TEST_F(VaultManagerSheetTest, ABlankNameKeepsTheDialogOpenAndNamesAreTrimmed) {
    twoVaults();
    VaultManagerSheet* sheet = openManager();
    // Three blanks count as no name at all once trimmed.
    CreateVaultDialog* dialog = typeNewVault(sheet, QStringLiteral("   "));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(snackbarText(), QStringLiteral("Bitte einen Namen eingeben"));
    EXPECT_EQ(test::childNamed<QLineEdit>(dialog, "vaultNameField")->maxLength(), 50);

    // Goes on in the same dialog, which proves that it remained usable after the refusal.
    test::childNamed<QLineEdit>(dialog, "vaultNameField")->setText(QStringLiteral("  Büro  "));
    QTest::mouseClick(test::childNamed<QPushButton>(dialog, "createVaultButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Tresor \"Büro\" erstellt"); }));
    // The name is trimmed before it reaches the service, and the closing 0 is the company flag.
    EXPECT_TRUE(vaults->calls.contains(QStringLiteral("createVault Büro 0")));
    EXPECT_EQ(sheet->tiles().size(), 3);
}

TEST_F(VaultManagerSheetTest, ACompanyVaultNeedsTheOwnCloud) {
    twoVaults();
    VaultManagerSheet* sheet = openManager();
    CreateVaultDialog* dialog = typeNewVault(sheet, QStringLiteral("Firma"), true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung."));
    // The refusal comes before the service is asked, so the log holds no attempt.
    EXPECT_TRUE(vaults->calls.filter(QStringLiteral("createVault")).isEmpty());

    vaults->ownCloudSignedIn = true;
    typeNewVault(sheet, QStringLiteral("Firma"), true);
    // Waits for the exact text because the refusal from before has not been cleared and any text
    // would match.
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Firmen-Tresor \"Firma\" erstellt"); }));
    EXPECT_TRUE(vaults->calls.contains(QStringLiteral("createVault Firma 1")));

    clearSnackbar();
    // Even a message carried by the service's own exception type is replaced by the general one.
    vaults->failure = std::make_exception_ptr(VaultServiceException(QStringLiteral("Server sagt nein")));
    typeNewVault(sheet, QStringLiteral("Noch eine"));
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Tresor konnte nicht erstellt werden."));
}

TEST_F(VaultManagerSheetTest, CreatingWithBiometricsStoresTheKeysOfAllOpenVaults) {
    twoVaults();
    // Biometrics are on, and the key of "b" is stored although "b" is locked. Writing only the
    // keys of the open vaults would lose it.
    store->values[BiometricKeyService::enabledEntry()] = QStringLiteral("true");
    store->values[BiometricKeyService::keysEntry()] =
        QString::fromStdString(nlohmann::json{{"b", keyOf(0xb1).toBase64().toStdString()}}.dump());
    VaultManagerSheet* sheet = openManager();
    typeNewVault(sheet, QStringLiteral("Neu"));
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Tresor \"Neu\" erstellt"); }));
    const nlohmann::json stored = nlohmann::json::parse(store->values[BiometricKeyService::keysEntry()].toStdString());
    EXPECT_EQ(stored.size(), 3u);  // current, the new one, and the locked vault's key kept
    // value() falls back to an empty string, so a missing id shows up as a mismatch and not as an
    // exception.
    EXPECT_EQ(stored.value("a", ""), keyOf(0xa1).toBase64().toStdString());
    // The fake names the third vault "n2" and gives it a key filled with 0x4e.
    EXPECT_EQ(stored.value("n2", ""), keyOf(0x4e).toBase64().toStdString());
    EXPECT_EQ(stored.value("b", ""), keyOf(0xb1).toBase64().toStdString());

    // Storing failing does not spoil the creation.
    store->failWith = QStringLiteral("keyring locked");
    // Needed so that the wait below sees the message of the second creation and not that of the
    // first.
    clearSnackbar();
    typeNewVault(sheet, QStringLiteral("Zweiter"));
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Tresor \"Zweiter\" erstellt"));
}

TEST_F(VaultManagerSheetTest, RenameAndDeleteReportTheirOwnFailures) {
    twoVaults();
    VaultManagerSheet* sheet = openManager();
    // Calls the menu handler directly with an entry's key, which avoids opening a popup menu.
    sheet->tileFor(QStringLiteral("b"))->onVaultTileMenu(QStringLiteral("rename"));
    auto* rename = waitForDialog<RenameVaultDialog>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->nameField()->text(), QStringLiteral("Arbeit"));
    EXPECT_EQ(rename->nameField()->maxLength(), 50);
    rename->nameField()->setText(QStringLiteral("  Job "));
    QTest::mouseClick(rename->renameButton(), Qt::LeftButton);
    // A successful rename shows no message, so the label is the only sign to wait for. The tile is
    // looked up again on each pass in case the list was rebuilt.
    ASSERT_TRUE(waitUntil([&] { return sheet->tileFor(QStringLiteral("b"))->nameLabel()->text() == "Job"; }));
    EXPECT_TRUE(vaults->calls.contains(QStringLiteral("renameVault b [  Job ]")));  // passed as typed
    EXPECT_EQ(snackbarText(), QString());

    vaults->failure = std::make_exception_ptr(VaultServiceException(QStringLiteral("Name ungültig")));
    sheet->tileFor(QStringLiteral("b"))->onVaultTileMenu(QStringLiteral("rename"));
    rename = waitForDialog<RenameVaultDialog>();
    ASSERT_NE(rename, nullptr);
    // Unlike the create dialog, this one hands a blank name to the service, so the planted failure
    // is what gets reported.
    rename->nameField()->setText(QStringLiteral("   "));
    QTest::mouseClick(rename->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Umbenennen fehlgeschlagen."));

    sheet->tileFor(QStringLiteral("b"))->onVaultTileMenu(QStringLiteral("delete"));
    auto* confirm = waitForDialog<AppDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Tresor löschen?"));
    // Planted only once the question is open, so it meets the deletion itself.
    vaults->failure = std::make_exception_ptr(std::runtime_error("busy"));
    QTest::mouseClick(buttonNamed(confirm, QStringLiteral("Löschen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Tresor konnte nicht gelöscht werden."); }));
    // A failed deletion must leave both tiles in place.
    EXPECT_EQ(sheet->tiles().size(), 2);

    // A second attempt works because the failure was thrown only once. The message uses the name
    // from the rename above.
    sheet->tileFor(QStringLiteral("b"))->onVaultTileMenu(QStringLiteral("delete"));
    confirm = waitForDialog<AppDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(buttonNamed(confirm, QStringLiteral("Löschen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return snackbarText() == QStringLiteral("Tresor \"Job\" gelöscht"); }));
    EXPECT_EQ(sheet->tiles().size(), 1);
    // What is left is both the current and the only vault, so deleting is not offered.
    EXPECT_TRUE(menuLabels(sheet->tileFor(QStringLiteral("a"))).indexOf(QStringLiteral("Löschen")) < 0);
}

TEST_F(VaultManagerSheetTest, ShareClosesTheSheetAndOpensSharingAndTheEmptyStateCreates) {
    twoVaults();
    VaultManagerSheet* sheet = openManager();
    sheet->tileFor(QStringLiteral("a"))->onVaultTileMenu(QStringLiteral("share"));
    drainEvents();
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(topRoute(), QStringLiteral("/sharing"));
    // Sharing is opened without an argument, even though it was started from a particular vault's
    // tile.
    EXPECT_TRUE(navigator->routeOf(navigator->currentPage()).argument.isNull());
    // Leaves the sharing page so that the manager can be opened again over the settings page.
    navigator->pop();

    vaults->records.clear();
    // With no records left the current id would point to nothing, so it is cleared as well.
    vaults->currentId.reset();
    sheet = openManager();
    ASSERT_NE(sheet->emptyCreateButton(), nullptr);
    EXPECT_TRUE(sheet->tiles().isEmpty());
    // The button of the empty state must lead to the same dialog as the one in the header.
    QTest::mouseClick(sheet->emptyCreateButton(), Qt::LeftButton);
    EXPECT_NE(waitForDialog<CreateVaultDialog>(), nullptr);
}

}  // namespace
}  // namespace lockmere

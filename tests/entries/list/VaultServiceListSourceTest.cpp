/*
 * Tests the entry list on top of a real vault service whose vaults are files on disk. A test
 * installs the files, initialises and unlocks the service, and puts a VaultServiceListSource
 * between it and the list. The source hands the service's state over as VaultListInputs, and
 * changes made in the list travel back through it into the encrypted file. These changes finish
 * asynchronously, so the rows are awaited before the file is decrypted and compared.
 */
#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryListView.h"
#include "app/entries/list/VaultListInputs.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/navigation/Navigator.h"

#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace lockmere {
namespace {

using test::runTask;
using test::waitUntil;

// The list over the real vault service: an unlocked vault on disk, changed through the list.
class VaultServiceListSourceTest : public test::VaultServiceTest {
protected:
    // Bank and Mail get the same password here, which makes them the reused pair, while Shop keeps
    // its own. Only Bank carries a tag.
    void unlock() {
        VaultData data = test::dataWithTitles({"Bank", "Mail", "Shop"});
        data.entries[0].tags = {"geld"};
        data.entries[1].password = data.entries[0].password;
        installVaults({{test::makeRecord("default", true), test::personalFile("geheim", data)}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("geheim"));
        ASSERT_TRUE(service->isUnlockedWithData());
    }
    // Takes the first entry with this title, or an empty string when none matches. The service
    // must be unlocked, because its data is dereferenced unchecked.
    QString idOf(const QString& title) const {
        for (const auto& e : service->data()->entries)
            if (e.title == title)
                return e.id;
        return {};
    }
};

TEST_F(VaultServiceListSourceTest, ReadsTheCurrentVaultAndChangesItThroughTheQueue) {
    unlock();
    VaultServiceListSource source(service.get());
    const VaultListInputs in = source.inputs();
    EXPECT_TRUE(in.hasData);
    EXPECT_EQ(in.entries.size(), 3);
    EXPECT_EQ(in.tags, QStringList{"geld"});
    EXPECT_EQ(in.categories, VaultData::defaultCategories());
    EXPECT_EQ(in.visibleVaultIds, QStringList{"default"});
    EXPECT_TRUE(in.visibleEntries.isEmpty()) << "the flat list shows the current vault's entries, not a copy";
    EXPECT_TRUE(in.isVaultUnlocked("default"));

    // Declared after the source, so the window and its child widgets are destroyed before the
    // source they read from.
    QWidget root;
    root.resize(480, 800);
    markOverlayRoot(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(480, 800);
    auto* tab = new VaultListTab(&source);
    navigator->push(tab);
    root.show();
    EntryListModel* model = test::childNamed<EntryListModel>(tab, "vaultEntryModel");
    ASSERT_EQ(model->shownRows(), 3);
    EXPECT_EQ(tab->reusedIds(), (QSet<QString>{idOf("Bank"), idOf("Mail")}));

    // Favourite from the list: saved, notified, and the row comes first.
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerStartAction(2);  // "Shop"
    ASSERT_TRUE(waitUntil([&] { return model->shownRows() == 3 && model->entryAt(0).title == "Shop"; }));
    EXPECT_TRUE(model->entryAt(0).favorite);
    // The file keeps the stored order: Shop is still entry 2 there, although the list now shows it
    // in row 0.
    EXPECT_TRUE(test::decryptWithPassword(fileOnDisk("default"), "geheim").entries[2].favorite);

    // Delete, confirmed.
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerEndAction(1);  // "Bank"
    ASSERT_TRUE(waitUntil([&] { return tab->deleteDialog() && tab->deleteDialog()->isVisible(); }));
    for (auto* button : tab->deleteDialog()->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8("Löschen"))
            QTest::mouseClick(button, Qt::LeftButton);
    // Two rows mean the confirmed delete went through; reading the file before that could still
    // find Bank.
    ASSERT_TRUE(waitUntil([&] { return model->shownRows() == 2; }));
    EXPECT_EQ(test::titlesOf(test::decryptWithPassword(fileOnDisk("default"), "geheim")),
              (QStringList{"Mail", "Shop"}));
    EXPECT_TRUE(tab->reusedIds().isEmpty()) << "the pair is gone";

    // Locked: no data, an empty list.
    service->lockAll();
    // Checked without waiting, so the label has to be up to date by the time lockAll() returns.
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QString::fromUtf8("0 Einträge"));
}

// Two vaults on disk, the second opened in the background: showing it through the list puts
// its entries next to the current ones and groups them.
TEST_F(VaultServiceListSourceTest, ShowsAVaultUnlockedInTheBackgroundNextToTheCurrentOne) {
    // Both files use the same password, so the single unlock below can open "b" as well.
    installVaults({{test::makeRecord("default", true), test::personalFile("geheim", test::dataWithTitles({"A1"}))},
                   {test::makeRecord("b"), test::personalFile("geheim", test::dataWithTitles({"B1", "B2"}))}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    // Without this wait, "b" might still be locked when the inputs are read.
    runTask(service->waitForBackgroundUnlock());

    VaultServiceListSource source(service.get());
    VaultListInputs in = source.inputs();
    EXPECT_EQ(in.visibleVaultIds, QStringList{"default"});
    EXPECT_TRUE(in.isVaultUnlocked("b")) << "the chip of the second vault shows it open";
    EXPECT_TRUE(in.visibleEntries.isEmpty()) << "only the current vault is shown";

    source.setVaultVisible("b", true);
    in = source.inputs();
    EXPECT_EQ(in.visibleVaultIds, (QStringList{"default", "b"}));
    // With a second vault shown, visibleEntries also holds the current vault's entries. The pairs
    // are sorted because their order is not what is checked here.
    QStringList shown;
    for (const VaultEntryRef& ref : in.visibleEntries)
        shown << ref.vaultId + ":" + ref.entry.title;
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"b:B1", "b:B2", "default:A1"}));
    EXPECT_TRUE(isGroupedByVault(in));
}

}  // namespace
}  // namespace lockmere

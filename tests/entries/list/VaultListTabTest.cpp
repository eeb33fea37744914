/*
 * Drives the vault list tab through a real navigator and a fake source, and checks what the user
 * would see: rows, labels, dialogs and routes. Tests fill the source, call show() to build the tab
 * around it, then act by clicks, row actions or setters. Data changed directly in the source
 * reaches the tab through notify(), after which the model's rows and the count line are read back.
 * Steps that finish later through the event loop are awaited with waitUntil() before anything is
 * checked.
 */
#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryListView.h"
#include "app/entries/list/SortSheet.h"
#include "app/entries/list/VaultChipBar.h"
#include "app/entries/list/VaultListEmptyState.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultSearchBar.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/widgets/IconActionButton.h"

#include "tests/entries/list/FakeListSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::FakeListSource;
using test::listEntry;
using test::vaultRecord;
using test::waitUntil;

// Pads the number to three digits so that alphabetical order is also numeric order: i = 7 gives id
// "e007" and title "Eintrag 007". Unpadded, "Eintrag 10" would sort before "Eintrag 2". A count of
// 0 gives an empty list.
QList<VaultEntry> numberedEntries(int count, const QString& prefix = "e") {
    QList<VaultEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(listEntry(QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("Eintrag %1").arg(i, 3, 10, QLatin1Char('0'))));
    return entries;
}

// Finds the first button below `root` whose text matches exactly, or nullptr. The search covers
// the whole subtree, so callers pass the dialog and not the window to avoid a button of the same
// text elsewhere.
QPushButton* buttonWithText(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The tab as the home shell hosts it: the first page of a navigator in a marked root, with
// the entry routes answering by name and argument.
class VaultListTabTest : public ::testing::Test {
protected:
    // Makes just the source with one empty, current vault. The tab is not built yet, so a test can
    // add entries and vaults first and see how the tab starts with them.
    void SetUp() override {
        source = new FakeListSource;
        source->vaults.append({vaultRecord("default", "Standard"), {}});
        source->currentId = "default";
    }

    // Builds the window around whatever the source holds by now. The root is marked as overlay
    // root before the tab exists, and the events are drained at the end so that tests begin with a
    // settled layout.
    void show() {
        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        navigator = new Navigator(root.get());
        navigator->resize(480, 800);
        // The page for a new entry needs no argument, so a fixed route is enough. Plain labels
        // stand in for the real pages, as the tests look at the route and not at the page.
        navigator->setRoutes({{QStringLiteral("/entry/new"), [] { return new QLabel(QStringLiteral("neu")); }}});
        // The detail route depends on the entry id, which comes as the argument and becomes the
        // label's text. Other names get nullptr.
        navigator->setRouteGenerator([](const RouteSettings& s) -> QWidget* {
            return s.name == QStringLiteral("/entry/detail") ? new QLabel(s.argument.toString()) : nullptr;
        });
        tab = new VaultListTab(source);
        // From here the tab owns the source, so the tests never delete it.
        source->setParent(tab);
        // The tab is page one of the navigator. An opened entry therefore makes the depth 2, which
        // the tap test waits for.
        navigator->push(tab, {QStringLiteral("/home")});
        root->show();
        test::drainEvents();
    }

    RouteSettings topRoute() const { return navigator->routeOf(navigator->currentPage()); }
    EntryListModel* model() const { return test::childNamed<EntryListModel>(tab, "vaultEntryModel"); }
    // Ids of the loaded rows from top to bottom. It counts with shownRows() because rowCount()
    // includes the spinner, which stands for no entry: 50 loaded entries give a rowCount() of 51.
    QStringList rowIds() const {
        QStringList ids;
        for (int row = 0; row < static_cast<int>(model()->shownRows()); ++row)
            ids.append(model()->entryAt(row).id);
        return ids;
    }
    // Looks a row up by its key, since sorting and filtering move the row numbers. In the grouped
    // view the key is vault id and entry id, as in "work_w1"; otherwise it is the plain entry id,
    // as in "p1". Gives -1 if no loaded row has the key.
    int rowOf(const QString& key) const {
        for (int row = 0; row < static_cast<int>(model()->shownRows()); ++row)
            if (model()->rowKey(row) == key)
                return row;
        return -1;
    }

    // Created in SetUp() and handed to the tab in show(); the tests keep using this pointer to
    // change data and read the recorded calls.
    FakeListSource* source = nullptr;
    std::unique_ptr<QWidget> root;
    // Like `tab`, null until show() has run.
    Navigator* navigator = nullptr;
    VaultListTab* tab = nullptr;
};

TEST_F(VaultListTabTest, CountLineAndEmptyStates) {
    show();
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QString::fromUtf8("0 Einträge"));
    EXPECT_FALSE(test::childNamed<VaultListEmptyState>(tab, "vaultEmptyState")->isHidden());
    // The same widget serves both empty cases. This flag tells them apart: false for a vault
    // without entries, true when filters hide what there is.
    EXPECT_FALSE(test::childNamed<VaultListEmptyState>(tab, "vaultEmptyState")->filtersActive());
    EXPECT_EQ(test::childNamed<QLabel>(tab, "emptyStateTitle")->text(), QStringLiteral("Willkommen bei Lockmere"));
    QTest::mouseClick(test::childNamed<QPushButton>(tab, "createFirstEntryButton"), Qt::LeftButton);
    EXPECT_EQ(topRoute().name, QStringLiteral("/entry/new"));
    // Back to the tab, so that the next steps work on the list again.
    navigator->pop();

    source->vault("default").entries = {listEntry("a", "Bank")};
    source->notify();
    // A count of one takes the singular, while zero takes the plural above.
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QStringLiteral("1 Eintrag"));
    EXPECT_TRUE(test::childNamed<VaultListEmptyState>(tab, "vaultEmptyState")->isHidden());

    // Set on the tab itself, which skips the search bar and its debounce, so the result can be
    // checked at once.
    tab->setQuery("nichts");
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QString::fromUtf8("0 Einträge"));
    EXPECT_TRUE(test::childNamed<VaultListEmptyState>(tab, "vaultEmptyState")->filtersActive());
    EXPECT_EQ(test::childNamed<QLabel>(tab, "emptyStateTitle")->text(), QString::fromUtf8("Keine Einträge gefunden"));
    // isHidden() asks whether the button itself was hidden. isVisible() would also be false if
    // just a parent were hidden, and so would prove less.
    EXPECT_TRUE(test::childNamed<QPushButton>(tab, "createFirstEntryButton")->isHidden());
}

// With 120 entries the row count goes 51, 101, 120: pages of 50 plus a spinner row while more
// remain, then the last 20 without one.
TEST_F(VaultListTabTest, PagesFiftyRowsAtATimeAndANewQueryStartsAgain) {
    source->vault("default").entries = numberedEntries(120);
    show();
    EXPECT_EQ(model()->rowCount(), 51) << "50 rows and the spinner";
    EXPECT_TRUE(model()->isSpinnerRow(50));
    test::drainEvents();
    EXPECT_EQ(model()->rowCount(), 51) << "nothing loads while the spinner is out of sight";

    // Brings the spinner into view, which is what starts the next page. The maximum is read anew
    // on each call because it grows with the loaded rows.
    auto scrollToEnd = [&] {
        test::childNamed<EntryListView>(tab, "vaultEntryList")->scrollToBottom();
        test::childNamed<EntryListView>(tab, "vaultEntryList")
            ->verticalScrollBar()
            ->setValue(test::childNamed<EntryListView>(tab, "vaultEntryList")->verticalScrollBar()->maximum());
    };
    scrollToEnd();
    // The next page need not be there as soon as the scroll returns, so the count is awaited.
    ASSERT_TRUE(waitUntil([&] { return model()->rowCount() == 101; }));
    EXPECT_TRUE(model()->isSpinnerRow(100));
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return model()->rowCount() == 120; }));
    EXPECT_FALSE(model()->hasSpinnerRow());

    // A rebuild that changes nothing keeps what was loaded.
    source->notify();
    // No category was set before, so this asks for the state the list is already in.
    tab->setCategory(std::nullopt);
    EXPECT_EQ(model()->rowCount(), 120);

    // All 120 titles contain "eintrag" regardless of case, so the matches stay the same and the
    // list still falls back to its first page. The count line gives all matches, not the loaded
    // rows.
    tab->setQuery("eintrag");
    EXPECT_EQ(model()->rowCount(), 51);
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QString::fromUtf8("120 Einträge"));
}

TEST_F(VaultListTabTest, GroupingFollowsTheVisibleVaults) {
    source->vault("default").entries = {listEntry("p1", "Privat")};
    show();
    EXPECT_EQ(test::childNamed<AppBar>(tab, "vaultAppBar")->title(), QStringLiteral("Tresor"));
    EXPECT_TRUE(test::childNamed<VaultChipBar>(tab, "vaultChipBar")->isHidden()) << "one vault: no chips";
    EXPECT_FALSE(tab->isGroupedView());

    // The new vault exists but is not visible yet. That is enough for the plural title and the
    // chips, but not for grouping.
    source->vaults.append({vaultRecord("work", "Firma", true), {listEntry("w1", "Arbeit")}});
    source->notify();
    EXPECT_EQ(test::childNamed<AppBar>(tab, "vaultAppBar")->title(), QStringLiteral("Tresore"));
    EXPECT_FALSE(test::childNamed<VaultChipBar>(tab, "vaultChipBar")->isHidden());
    EXPECT_FALSE(tab->isGroupedView()) << "only the current vault shown";
    EXPECT_EQ(rowIds(), QStringList{"p1"});

    source->setVaultVisible("work", true);
    ASSERT_TRUE(tab->isGroupedView());
    // The row from "work" comes first although its vault was added last, so rows do not follow the
    // order of the vaults in the source.
    EXPECT_EQ(rowIds(), (QStringList{"w1", "p1"}));
    // The vault id in the key keeps rows apart when two vaults hold the same entry id.
    EXPECT_EQ(model()->rowKey(0), QStringLiteral("work_w1"));
    EXPECT_EQ(model()->vaultLabelAt(rowOf("work_w1")), QString::fromUtf8("🏢 Firma"));
    EXPECT_EQ(model()->vaultLabelAt(rowOf("default_p1")), QStringLiteral("Standard"));
    // This entry was given no username, email or website, and its subtitle is the vault's name.
    EXPECT_EQ(model()->contentAt(rowOf("default_p1")).subtitle, QStringLiteral("Standard"));

    // One visible vault still counts as grouped if it is not the current one. The label is dropped
    // then, as there is no second vault to tell it from.
    source->setVaultVisible("default", false);
    ASSERT_TRUE(tab->isGroupedView()) << "only the second vault shown";
    EXPECT_EQ(rowIds(), QStringList{"w1"});
    EXPECT_EQ(model()->vaultLabelAt(0), std::nullopt);
}

TEST_F(VaultListTabTest, VaultChipsShowLocksAndToggleVisibility) {
    source->vaults.append({vaultRecord("team", "Team", false, true), {}});
    source->vaults.append({vaultRecord("old", "Alt"), {}, false});
    show();
    // The chips come in the order of the source's vaults: "default", "team", "old".
    const auto chips = test::childNamed<VaultChipBar>(tab, "vaultChipBar")->chips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_TRUE(chips[0]->isSelected());
    EXPECT_EQ(chips[1]->leadingGlyph(), 0xe7ef) << "group icon for a shared vault";
    EXPECT_TRUE(chips[2]->showsLock());
    EXPECT_FALSE(chips[2]->isEnabled());

    // The fake records each visibility change, so an empty list shows that the click never got as
    // far as the source.
    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_TRUE(source->visibilityCalls.isEmpty()) << "a locked vault cannot be toggled";
    QTest::mouseClick(chips[1], Qt::LeftButton);
    ASSERT_EQ(source->visibilityCalls.size(), 1);
    EXPECT_EQ(source->visibilityCalls[0], qMakePair(QStringLiteral("team"), true));
    // Asks the bar for its chips again instead of using the list from before the click, which may
    // be out of date after the toggle.
    EXPECT_TRUE(test::childNamed<VaultChipBar>(tab, "vaultChipBar")->chips()[1]->isSelected());
}

TEST_F(VaultListTabTest, DeleteAsksFirstAndOnlyConfirmingDeletes) {
    source->vault("default").entries = {listEntry("a", "Bank"), listEntry("b", "Mail")};
    show();
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerEndAction(rowOf("a"));
    // The dialog has to exist and be on screen, because the buttons in it are clicked next.
    ASSERT_TRUE(waitUntil([&] { return tab->deleteDialog() && tab->deleteDialog()->isVisible(); }));
    // Relies on the message being the last label in the dialog. Another label after it would break
    // this check.
    const QString message = tab->deleteDialog()->findChildren<QLabel*>().last()->text();
    EXPECT_EQ(message, QString::fromUtf8("Soll \"Bank\" unwiderruflich gelöscht werden?"));
    QTest::mouseClick(buttonWithText(tab->deleteDialog(), QStringLiteral("Abbrechen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab->deleteDialog(); }));
    // Gives a deletion that was wrongly queued the chance to run before the list of deleted ids is
    // checked.
    test::drainEvents();
    EXPECT_TRUE(source->deleted.isEmpty());
    EXPECT_EQ(rowIds(), (QStringList{"a", "b"}));

    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerEndAction(rowOf("a"));
    ASSERT_TRUE(waitUntil([&] { return tab->deleteDialog() && tab->deleteDialog()->isVisible(); }));
    QTest::mouseClick(buttonWithText(tab->deleteDialog(), QString::fromUtf8("Löschen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !source->deleted.isEmpty(); }));
    EXPECT_EQ(source->deleted, QStringList{"a"});
    EXPECT_EQ(rowIds(), QStringList{"b"});
    SnackbarHost* snackbar = SnackbarHost::of(tab);
    ASSERT_TRUE(waitUntil([&] { return snackbar->isShowing(); }));
    EXPECT_EQ(snackbar->currentText(), QString::fromUtf8("\"Bank\" gelöscht"));
    EXPECT_EQ(snackbar->currentDurationMs(), 4000);
}

TEST_F(VaultListTabTest, RowActionsWorkOnlyForTheCurrentVault) {
    source->vault("default").entries = {listEntry("p1", "Privat"), listEntry("p2", "Bank")};
    source->vaults.append({vaultRecord("work", "Arbeit"), {listEntry("w1", "Server")}});
    // Makes both vaults visible from the start, so the view is grouped and row keys carry the
    // vault id.
    source->selected = {"default", "work"};
    show();
    ASSERT_TRUE(tab->isGroupedView());

    // The end action deletes and the start action toggles the favourite. On a row of another vault
    // than the current one, neither may do anything.
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerEndAction(rowOf("work_w1"));
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerStartAction(rowOf("work_w1"));
    test::drainEvents();
    EXPECT_FALSE(tab->deleteDialog());
    EXPECT_TRUE(source->updated.isEmpty());

    // The favourite toggle renews the modification time: under "last modified" the row moves
    // to the top, and its start action turns into "Entfernen".
    tab->setSortMode(SortMode::lastModified);
    test::childNamed<EntryListView>(tab, "vaultEntryList")->triggerStartAction(rowOf("default_p2"));
    ASSERT_TRUE(waitUntil([&] { return source->updated.size() == 1; }));
    EXPECT_TRUE(source->updated[0].favorite);
    EXPECT_GT(source->updated[0].modifiedAt, 1000);
    // In alphabetical order "Bank" would stand before "Privat" anyway. Under "last modified" the
    // first place comes from the new time.
    EXPECT_EQ(model()->rowKey(0), QStringLiteral("default_p2"));
    EXPECT_TRUE(model()->contentAt(0).favorite);
}

TEST_F(VaultListTabTest, TapsOpenTheEntryAndSwitchVaultFirstWhenNeeded) {
    source->vault("default").entries = {listEntry("p1", "Privat")};
    source->vaults.append({vaultRecord("work", "Arbeit"), {listEntry("w1", "Server")}});
    show();

    EntryListView* view = test::childNamed<EntryListView>(tab, "vaultEntryList");
    // Item views take mouse input on their viewport, and visualRect() is in viewport coordinates,
    // so the click has to go there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model()->index(0)).center());
    EXPECT_EQ(topRoute().name, QStringLiteral("/entry/detail"));
    EXPECT_EQ(topRoute().argument.toString(), QStringLiteral("p1"));
    // The entry is in the current vault, so it opens without a switch.
    EXPECT_TRUE(source->switchedTo.isEmpty());
    navigator->pop();

    source->setVaultVisible("work", true);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model()->index(rowOf("work_w1"))).center());
    // The vault is switched before the page opens, which may take a turn of the event loop. Depth
    // 2 means the detail page is on top of the tab.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(source->switchedTo, QStringList{"work"});
    EXPECT_EQ(topRoute().argument.toString(), QStringLiteral("w1"));
    navigator->pop();

    QTest::mouseClick(test::childNamed<QPushButton>(tab, "newEntryButton"), Qt::LeftButton);
    EXPECT_EQ(topRoute().name, QStringLiteral("/entry/new"));
}

TEST_F(VaultListTabTest, ReusedBadgesFollowTheVisibleVaults) {
    // Builds an entry setup for a given password. The inner lambda copies `pw`, because it runs
    // after the outer call has returned and a reference might be dead by then.
    auto withPassword = [](const QString& pw) { return [pw](VaultEntry& e) { e.password = pw; }; };
    source->vault("default").entries = {listEntry("p1", "Privat", withPassword("geheim")),
                                        listEntry("p2", "Bank", withPassword("anders"))};
    source->vaults.append({vaultRecord("work", "Arbeit"), {listEntry("w1", "Server", withPassword("geheim"))}});
    source->selected = {"default", "work"};
    show();
    // "geheim" occurs once in each vault, so the badge counts passwords across the visible vaults
    // and not within one.
    EXPECT_TRUE(model()->isReused(rowOf("default_p1")));
    EXPECT_TRUE(model()->isReused(rowOf("work_w1")));
    EXPECT_FALSE(model()->isReused(rowOf("default_p2")));

    // One "geheim" is left among the visible entries, so the badge goes. The view is no longer
    // grouped either, hence the plain key "p1" below.
    source->setVaultVisible("work", false);
    EXPECT_FALSE(model()->isReused(rowOf("p1")));
}

TEST_F(VaultListTabTest, SearchBarGetsTheCurrentVaultsCategoriesAndTags) {
    source->vault("default").entries = {listEntry("p1", "Privat", [](VaultEntry& e) { e.tags = {"b", "a"}; })};
    source->vaults.append(
        {vaultRecord("work", "Arbeit"), {listEntry("w1", "Server", [](VaultEntry& e) { e.tags = {"job"}; })}});
    source->selected = {"default", "work"};
    show();
    // The tags arrive sorted, though stored as "b", "a". "job" is absent although its vault is
    // visible too, since the bar is fed from the current vault.
    EXPECT_EQ(test::childNamed<VaultSearchBar>(tab, "vaultSearchBar")->inputs().tags, (QStringList{"a", "b"}));
    EXPECT_EQ(test::childNamed<VaultSearchBar>(tab, "vaultSearchBar")->inputs().categories,
              VaultData::defaultCategories());

    // Chosen category and tags stay when the current vault changes; rows it lacks just vanish.
    tab->onTagsChanged({"a"});
    // These fields are set without any signal; the tab learns of the new vault through notify().
    source->currentId = "work";
    source->selected.clear();
    source->notify();
    EXPECT_EQ(tab->filterState().selectedTags, QStringList{"a"});
    // The one entry in "work" has just the tag "job", so the kept filter for "a" leaves nothing.
    EXPECT_EQ(test::childNamed<QLabel>(tab, "vaultEntryCount")->text(), QString::fromUtf8("0 Einträge"));
    EXPECT_TRUE(test::childNamed<VaultListEmptyState>(tab, "vaultEmptyState")->filtersActive());
}

TEST_F(VaultListTabTest, TheSortSheetMarksTheCurrentModeAndSetsTheChosenOne) {
    source->vault("default").entries = {listEntry("old", "Alpha", [](VaultEntry& e) { e.createdAt = 1; }),
                                        listEntry("new", "Beta", [](VaultEntry& e) { e.createdAt = 2; })};
    show();
    EXPECT_EQ(rowIds(), (QStringList{"old", "new"}));
    QTest::mouseClick(test::childNamed<IconActionButton>(tab, "vaultSortButton"), Qt::LeftButton);
    QList<SortModeRow*> rows;
    // Collects the rows afresh on every try, as the sheet may open after the click has returned.
    // `rows` is filled by reference and used below.
    ASSERT_TRUE(waitUntil([&] {
        rows = root->findChildren<SortModeRow*>();
        return rows.size() == 3 && rows[0]->isVisible();
    }));
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Alphabetisch"));
    EXPECT_TRUE(rows[0]->isCurrent());
    EXPECT_EQ(rows[1]->text(), QStringLiteral("Zuletzt bearbeitet"));
    EXPECT_EQ(rows[2]->text(), QStringLiteral("Erstellungsdatum"));
    QTest::mouseClick(rows[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tab->filterState().sortMode == SortMode::created; }));
    // The newest comes first: createdAt 2 before 1, the reverse of the alphabetical order at the
    // start.
    EXPECT_EQ(rowIds(), (QStringList{"new", "old"}));
    EXPECT_TRUE(waitUntil([&] {
        // Objects given to deleteLater() may not go while events are merely processed inside a
        // test. Sending the deferred deletes by hand lets the closed sheet's rows disappear.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root->findChildren<SortModeRow*>().isEmpty();
    })) << "the sheet closed";
}

}  // namespace
}  // namespace lockmere

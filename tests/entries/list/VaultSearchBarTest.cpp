/*
 * Tests the search bar alone, without the tab around it. Inputs go in as a whole through
 * setInputs(), and user actions come out as signals for query, category and tags, which the tests
 * record with signal spies. Time is faked: the debounce moves on when a test advances the timers,
 * so no test waits for real. Tests that need a selection to stick connect the tag signal back to
 * the inputs, as the tab would.
 */
#include "app/entries/list/VaultListFilter.h"
#include "app/entries/list/VaultSearchBar.h"
#include "app/entries/widgets/CategoryChip.h"

#include "app/platform/fakes/ManualTimers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using namespace std::chrono_literals;

class VaultSearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar = std::make_unique<VaultSearchBar>(nullptr, timers);
        bar->resize(480, 300);
        // isVisible() is false for children of a window that is not shown, so the visibility
        // checks need this.
        bar->show();
    }

    // What the tab does with the bar's reports: keep them and hand them back.
    void actLikeTheTab() {
        // Copies the current inputs and replaces nothing but the tags, so categories and the tag
        // list stay as they were. With the bar as context object the connection ends with the bar.
        QObject::connect(bar.get(), &VaultSearchBar::tagsChanged, bar.get(), [this](const QStringList& tags) {
            auto in = bar->inputs();
            in.selectedTags = tags;
            bar->setInputs(in);
        });
    }

    // Declared before `bar`, so it is destroyed after it and outlives the bar that uses it.
    ManualTimers timers;
    std::unique_ptr<VaultSearchBar> bar;
};

TEST_F(VaultSearchBarTest, ReportsTheTypedTextOnceAfterTheDebounceUntrimmed) {
    QSignalSpy reports(bar.get(), &VaultSearchBar::queryChanged);
    // The blanks around the word matter: the report has to carry them unchanged.
    QTest::keyClicks(test::childNamed<QLineEdit>(bar.get(), "vaultSearchField"), QStringLiteral(" bank "));
    EXPECT_TRUE(bar->isDebouncePending());
    EXPECT_TRUE(reports.isEmpty());
    // The report waits for the debounce time, which each key starts again.
    timers.advance(std::chrono::milliseconds(VaultSearchBar::kDebounceMs - 1));
    EXPECT_TRUE(reports.isEmpty());
    // Typing a letter and removing it leaves the text as it was, yet both keys restart the wait.
    QTest::keyClick(test::childNamed<QLineEdit>(bar.get(), "vaultSearchField"), Qt::Key_X);
    QTest::keyClick(test::childNamed<QLineEdit>(bar.get(), "vaultSearchField"), Qt::Key_Backspace);
    timers.advance(std::chrono::milliseconds(VaultSearchBar::kDebounceMs - 1));
    EXPECT_TRUE(reports.isEmpty()) << "the last key started the wait again";
    // The step before stopped one millisecond short of the debounce time, so this reaches it
    // exactly.
    timers.advance(1ms);
    // Nothing is pending any more, so no second report can follow.
    EXPECT_FALSE(bar->isDebouncePending());
    timers.advance(1h);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0].toString(), QStringLiteral(" bank "));
}

TEST_F(VaultSearchBarTest, ClearReportsEmptyAtOnceAndDropsThePendingReport) {
    QSignalSpy reports(bar.get(), &VaultSearchBar::queryChanged);
    EXPECT_FALSE(test::childNamed<QAction>(bar.get(), "clearSearchAction")->isVisible())
        << "no clear button without text";
    QTest::keyClicks(test::childNamed<QLineEdit>(bar.get(), "vaultSearchField"), QStringLiteral("abc"));
    EXPECT_TRUE(test::childNamed<QAction>(bar.get(), "clearSearchAction")->isVisible());
    test::childNamed<QAction>(bar.get(), "clearSearchAction")->trigger();
    // The timers have not moved since the typing, so this one report comes from the clear action
    // and not from the debounce.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0].toString(), QString());
    EXPECT_TRUE(test::childNamed<QLineEdit>(bar.get(), "vaultSearchField")->text().isEmpty());
    EXPECT_FALSE(test::childNamed<QAction>(bar.get(), "clearSearchAction")->isVisible());
    // Far beyond the debounce time: a wait for "abc" that was still running would report now.
    timers.advance(1h);
    EXPECT_EQ(reports.size(), 1) << "the pending report never arrives";
}

TEST_F(VaultSearchBarTest, NoTagsMeansNoTagFilterAndNoCategoriesMeansNoChipRow) {
    EXPECT_FALSE(test::childNamed<QAction>(bar.get(), "tagFilterAction")->isVisible());
    EXPECT_FALSE(test::childNamed<QFrame>(bar.get(), "tagPanel")->isVisible());
    EXPECT_FALSE(test::childNamed<QScrollArea>(bar.get(), "categoryRow")->isVisible());
    bar->toggleTagPanel();
    EXPECT_FALSE(test::childNamed<QFrame>(bar.get(), "tagPanel")->isVisible()) << "no panel without tags";

    // In order: categories, chosen category, tags on offer, selected tags. One tag and one
    // category are enough to bring up the filter button and the chip row.
    bar->setInputs({{"Login"}, std::nullopt, {"a"}, {}});
    EXPECT_TRUE(test::childNamed<QAction>(bar.get(), "tagFilterAction")->isVisible());
    EXPECT_TRUE(test::childNamed<QScrollArea>(bar.get(), "categoryRow")->isVisible());
}

TEST_F(VaultSearchBarTest, CategoryChipsReportTheirValueEvenWhenAlreadySelected) {
    QSignalSpy reports(bar.get(), &VaultSearchBar::categoryChanged);
    bar->setInputs({{"Login", "Banking"}, QString("Banking"), {}, {}});
    const auto chips = bar->categoryChips();
    // "Alle" and "Favoriten" come first whatever the categories are, then the two given ones.
    ASSERT_EQ(chips.size(), 4);
    QStringList names;
    for (auto* chip : chips)
        names.append(chip->name());
    EXPECT_EQ(names, (QStringList{"Alle", "Favoriten", "Login", "Banking"}));
    EXPECT_FALSE(chips[0]->isSelected());
    EXPECT_TRUE(chips[3]->isSelected());

    // "Banking" is already the chosen category. The click is reported all the same, so a listener
    // must cope with a value that has not changed.
    QTest::mouseClick(chips[3], Qt::LeftButton);
    QTest::mouseClick(chips[1], Qt::LeftButton);
    QTest::mouseClick(chips[0], Qt::LeftButton);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0][0].value<std::optional<QString>>(), QString("Banking"));
    EXPECT_EQ(reports[1][0].value<std::optional<QString>>(), kFavoritesCategory);
    // "Alle" is reported as no value at all, not as an empty or named category.
    EXPECT_EQ(reports[2][0].value<std::optional<QString>>(), std::nullopt);
}

TEST_F(VaultSearchBarTest, TagSelectionRowAndPanel) {
    actLikeTheTab();
    QSignalSpy reports(bar.get(), &VaultSearchBar::tagsChanged);
    bar->setInputs({{}, std::nullopt, {"arbeit", "privat", "wichtig"}, {}});
    EXPECT_FALSE(test::childNamed<QWidget>(bar.get(), "selectedTagsRow")->isVisible());

    bar->toggleTagFilter("wichtig");
    bar->toggleTagFilter("arbeit");
    // "wichtig" was picked first and stays first, although the offered tags list "arbeit" before
    // it.
    EXPECT_EQ(bar->inputs().selectedTags, (QStringList{"wichtig", "arbeit"})) << "selection order";
    ASSERT_TRUE(test::childNamed<QWidget>(bar.get(), "selectedTagsRow")->isVisible());
    // Two chips for the selected tags and one at the end that removes them all.
    ASSERT_EQ(bar->selectedTagChips().size(), 3);
    EXPECT_EQ(bar->selectedTagChips()[2]->text(), QStringLiteral("Alle Tags entfernen"));

    // The panel hides the row of selected tags while it is open.
    bar->toggleTagPanel();
    EXPECT_TRUE(test::childNamed<QFrame>(bar.get(), "tagPanel")->isVisible());
    EXPECT_FALSE(test::childNamed<QWidget>(bar.get(), "selectedTagsRow")->isVisible());
    // The panel lists the offered tags in their given order, selected or not: "arbeit" is
    // selected, "privat" is not.
    const auto panelChips = bar->tagPanelChips();
    ASSERT_EQ(panelChips.size(), 3);
    EXPECT_TRUE(panelChips[0]->isSelected());
    EXPECT_FALSE(panelChips[1]->isSelected());
    // Clicking a selected tag takes it out again. The chips are fetched anew, since a change of
    // inputs may replace them.
    QTest::mouseClick(bar->tagPanelChips()[0], Qt::LeftButton);
    EXPECT_EQ(bar->inputs().selectedTags, QStringList{"wichtig"});
    bar->toggleTagPanel();
    EXPECT_TRUE(test::childNamed<QWidget>(bar.get(), "selectedTagsRow")->isVisible());

    // "Zurücksetzen" and "Alle Tags entfernen" both clear the selection.
    bar->toggleTagPanel();
    ASSERT_TRUE(test::childNamed<QPushButton>(bar.get(), "resetTagsButton")->isVisible());
    QTest::mouseClick(test::childNamed<QPushButton>(bar.get(), "resetTagsButton"), Qt::LeftButton);
    EXPECT_TRUE(bar->inputs().selectedTags.isEmpty());
    // The reset button is there just while something is selected.
    EXPECT_FALSE(test::childNamed<QPushButton>(bar.get(), "resetTagsButton")->isVisible());
    // Closes the panel, as it would keep the row of selected tags hidden in the next step.
    bar->toggleTagPanel();

    bar->toggleTagFilter("privat");
    // Runs deletions that are still queued, so chips dropped by earlier updates are gone before
    // the click below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The last chip is "Alle Tags entfernen", behind the one for "privat".
    QTest::mouseClick(bar->selectedTagChips().last(), Qt::LeftButton);
    EXPECT_TRUE(bar->inputs().selectedTags.isEmpty());
    // The bar reports the cleared selection as an empty list, and through the connection above
    // that empties its own inputs.
    EXPECT_EQ(reports.last()[0].toStringList(), QStringList{});
}

}  // namespace
}  // namespace lockmere

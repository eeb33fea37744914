/*
 * Drives a live list view with synthesized mouse events and checks which row is swiped open, which
 * signals come out and how many rows the model offers. Entries run through the filter, its row
 * list goes into the model, and the view shows that model. The swipe cases share one fixture and
 * read results through openSide, swipeOffset and signal spies, while the paging case works on a
 * model alone. The fixture shows a widget, so a QApplication must exist before these tests run.
 */
#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryListView.h"
#include "app/entries/list/VaultListFilter.h"

#include "tests/entries/list/ListFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::listEntry;

class EntryListViewTest : public ::testing::Test {
protected:
    // The titles "Eintrag 0" to "Eintrag 4" sort in number order, so row i holds entry i and the
    // row numbers in the tests can be read as entry numbers. The events are drained after show(),
    // so that the layout is settled before a test asks for row rectangles.
    void SetUp() override {
        QList<VaultEntry> entries;
        for (int i = 0; i < 5; ++i)
            entries.append(listEntry(QStringLiteral("e%1").arg(i), QStringLiteral("Eintrag %1").arg(i)));
        VaultListFilterState state;
        model.setFlatRows(filterAndSortEntries(state, entries, test::self, false));
        view.setEntryModel(&model);
        view.resize(400, 600);
        view.show();
        test::drainEvents();
    }

    QPoint rowCenter(int row) const { return view.visualRect(model.index(row)).center(); }

    // A drag with the left button held, in small steps as a pointer moves.
    // `pressType`: a press that follows the previous one quickly arrives as a double click.
    void drag(int row, int dx, QEvent::Type pressType = QEvent::MouseButtonPress) {
        const QPoint from = rowCenter(row);
        QWidget* vp = view.viewport();
        QMouseEvent press(pressType, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &press);
        // Multiplying before dividing keeps the steps even: dx 160 gives 16, 32 up to 160, and dx
        // 30 gives 3, 6 up to 30. The tenth move ends on the release point, so the release itself
        // adds no distance.
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = from + QPoint(dx * step / 10, 0);
            // A move names no button as its cause but reports the left one as held. The release
            // below is the reverse: caused by the left button, with none held afterwards.
            QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(vp, &move);
        }
        const QPoint to = from + QPoint(dx, 0);
        QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(vp, &release);
    }

    // Declared before the view, so it is destroyed after it; the view was given a pointer to this
    // model in SetUp.
    EntryListModel model;
    EntryListView view;
};

TEST_F(EntryListViewTest, SwipingRevealsAPaneAndTappingItsActionRunsItAndCloses) {
    QSignalSpy favourite(&view, &EntryListView::favoriteToggleRequested);
    QSignalSpy deletion(&view, &EntryListView::deleteRequested);
    QSignalSpy taps(&view, &EntryListView::entryTapped);

    drag(1, 160);  // toward the end edge: the start pane
    ASSERT_EQ(view.openSide(1), EntryListView::SwipeSide::start);
    // An open row rests at exactly the pane's width, whatever distance the pointer covered, and
    // its neighbour stays at 0.
    EXPECT_EQ(view.swipeOffset(1), view.paneWidth());
    EXPECT_EQ(view.swipeOffset(0), 0);
    // 20 pixels in from the row's left corner lies on the uncovered start pane; the click on row 2
    // below mirrors this from the right corner.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1)).topLeft() + QPoint(20, 20));
    ASSERT_EQ(favourite.size(), 1);
    EXPECT_EQ(favourite[0][0].toInt(), 1);
    EXPECT_EQ(view.openSide(1), EntryListView::SwipeSide::none) << "the action closes the row";

    drag(2, -160);  // the other way: the end pane
    ASSERT_EQ(view.openSide(2), EntryListView::SwipeSide::end);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(model.index(2)).topRight() + QPoint(-20, 20));
    ASSERT_EQ(deletion.size(), 1);
    EXPECT_EQ(deletion[0][0].toInt(), 2);

    // A short drag snaps back; a tap on an open row's content only closes it.
    drag(3, 30);
    EXPECT_EQ(view.openSide(3), EntryListView::SwipeSide::none);
    drag(3, 160);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCenter(3));
    EXPECT_EQ(view.openSide(3), EntryListView::SwipeSide::none);
    // The spy has run since the start of the test, so this also proves that the two action clicks
    // were not reported as entry taps.
    EXPECT_TRUE(taps.isEmpty());
    // The same click at the same spot counts as a tap now, because the row is closed.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCenter(3));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0][0].toInt(), 3);
}

// Retrying a swipe right after the last one: the window system reports the press as a double
// click, and the drag must still move the row.
TEST_F(EntryListViewTest, ADragStartedByADoubleClickStillSwipes) {
    QSignalSpy taps(&view, &EntryListView::entryTapped);
    drag(1, 20);
    EXPECT_EQ(view.openSide(1), EntryListView::SwipeSide::none);
    drag(1, 160, QEvent::MouseButtonDblClick);
    EXPECT_EQ(view.openSide(1), EntryListView::SwipeSide::start);
    drag(2, -160, QEvent::MouseButtonDblClick);
    EXPECT_EQ(view.openSide(2), EntryListView::SwipeSide::end);
    EXPECT_TRUE(taps.isEmpty());
}

TEST_F(EntryListViewTest, ScrollingClosesAnOpenRow) {
    QList<VaultEntry> entries;
    // Forty rows overflow the 600-pixel view, so scrolling to the bottom really moves it, yet they
    // stay below the page size of 50 and bring no spinner row.
    for (int i = 0; i < 40; ++i)
        entries.append(listEntry(QStringLiteral("e%1").arg(i), QStringLiteral("Eintrag %1").arg(i)));
    VaultListFilterState state;
    model.setFlatRows(filterAndSortEntries(state, entries, test::self, false));
    view.openSwipe(0, EntryListView::SwipeSide::end);
    ASSERT_EQ(view.openSide(0), EntryListView::SwipeSide::end);
    view.scrollToBottom();
    EXPECT_EQ(view.openSide(0), EntryListView::SwipeSide::none);
}

TEST(EntryListModel, PagesInStepsOfFiftyAndResetsOnlyForANewRowList) {
    QList<VaultEntry> entries;
    for (int i = 0; i < 120; ++i)
        entries.append(listEntry(QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("T%1").arg(i)));
    VaultListFilterState state;
    EntryListModel model;
    const auto rows = filterAndSortEntries(state, entries, test::self, false);
    model.setFlatRows(rows);
    // With 120 entries the first page is 50 rows plus the spinner, 51 in all, the second 100 plus
    // the spinner, and the third the remaining 20 without one. The repeated last step shows that
    // loading more at the end changes nothing.
    const struct {
        int rowCount;
        bool spinner;
    } steps[] = {{51, true}, {101, true}, {120, false}, {120, false}};
    for (const auto& step : steps) {
        EXPECT_EQ(model.rowCount(), step.rowCount);
        EXPECT_EQ(model.hasSpinnerRow(), step.spinner);
        model.loadMoreRows();
    }
    model.setFlatRows(rows);
    EXPECT_EQ(model.rowCount(), 120) << "the same row list keeps its rows";
    // "t1" matches T1, T10 to T19 and T100 to T119: 1 + 10 + 20 = 31 rows, which fit on the first
    // page without a spinner.
    state.query = "t1";
    model.setFlatRows(filterAndSortEntries(state, entries, test::self, false));
    EXPECT_EQ(model.rowCount(), 31) << "a new row list starts again at 50 (here: fewer rows)";
    state.query.clear();
    model.setFlatRows(filterAndSortEntries(state, entries, test::self, false));
    EXPECT_EQ(model.rowCount(), 51);
}

}  // namespace
}  // namespace lockmere

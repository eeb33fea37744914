/*
 * Turns mouse input into taps and row swipes, and has the model load more rows once the spinner
 * comes into view. At most one row is swiped; it is remembered by its key and offset, not its
 * number, so it can stay open across a model reset. A press records the start, a move becomes a
 * drag past a threshold, and the release either snaps the row or counts as a tap. Loading starts
 * from painting but runs later, through a zero timer, so the model never changes in the middle of
 * a paint.
 */
#include "app/entries/list/EntryListView.h"

#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryTileDelegate.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace lockmere {

EntryListView::EntryListView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new EntryTileDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows differ in height with their subtitle and tags, so each needs its own size hint.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
}

void EntryListView::setEntryModel(EntryListModel* model) {
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    // A new row list closes an open row whose row is gone, and may show the spinner again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (rowOfKey(swipeKey_) < 0)
            setSwipe({}, 0);
        // Lets the next paint schedule a load for the new list. A timer still pending from before
        // does no harm, as it checks the spinner again when it fires.
        loadMoreScheduled_ = false;
        viewport()->update();
    });
}

int EntryListView::paneWidth() const { return viewport()->width() / 4; }

// Searches only the rows already loaded, so a row beyond the current limit counts as gone.
int EntryListView::rowOfKey(const QString& key) const {
    if (!model_ || key.isEmpty())
        return -1;
    for (int row = 0; row < static_cast<int>(model_->shownRows()); ++row)
        if (model_->rowKey(row) == key)
            return row;
    return -1;
}

int EntryListView::swipeOffset(int row) const {
    if (swipeKey_.isEmpty() || !model_ || row < 0 || row >= static_cast<int>(model_->shownRows()))
        return 0;
    return model_->rowKey(row) == swipeKey_ ? swipeOffset_ : 0;
}

EntryListView::SwipeSide EntryListView::openSide(int row) const {
    const int offset = swipeOffset(row);
    if (offset > 0)
        return SwipeSide::start;
    if (offset < 0)
        return SwipeSide::end;
    return SwipeSide::none;
}

// Keeps key and offset in step: an offset of 0 always clears the key, so a non-empty swipeKey_
// means that a row is displaced.
void EntryListView::setSwipe(const QString& key, int offset) {
    swipeKey_ = offset == 0 ? QString() : key;
    swipeOffset_ = offset;
    viewport()->update();
}

void EntryListView::openSwipe(int row, SwipeSide side) {
    if (!model_ || row < 0 || row >= static_cast<int>(model_->shownRows()))
        return;
    const int offset = side == SwipeSide::start ? paneWidth() : side == SwipeSide::end ? -paneWidth() : 0;
    setSwipe(model_->rowKey(row), offset);
}

void EntryListView::closeSwipe() { setSwipe({}, 0); }

void EntryListView::triggerStartAction(int row) {
    // The row closes before the signal goes out, so a handler that changes the model finds no open
    // swipe.
    closeSwipe();
    emit favoriteToggleRequested(row);
}

void EntryListView::triggerEndAction(int row) {
    closeSwipe();
    emit deleteRequested(row);
}

void EntryListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position().toPoint();
    const QModelIndex index = indexAt(pressPos_);
    // -1 stands for a press on the spinner or on empty space; such a press can neither drag nor
    // tap.
    pressRow_ = index.isValid() && !model_->isSpinnerRow(index.row()) ? index.row() : -1;
    // Dragging continues from where the row is: one open at 100 px and moved by -60 ends at 40.
    dragStartOffset_ = swipeOffset(pressRow_);
    event->accept();
}

void EntryListView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->position().toPoint() - pressPos_;
    // The distance is measured from the press, so a move that is mainly vertical starts no swipe
    // until its horizontal part outweighs the vertical.
    if (!dragging_ && pressRow_ >= 0 && std::abs(delta.x()) > kDragSlop && std::abs(delta.x()) > std::abs(delta.y())) {
        dragging_ = true;
        if (swipeOffset(pressRow_) == 0)
            dragStartOffset_ = 0;  // another row was open: it closes as this one moves
    }
    if (dragging_) {
        const int pane = paneWidth();
        // The key is passed again on every move because setSwipe drops it whenever the row passes
        // through 0.
        setSwipe(model_->rowKey(pressRow_), std::clamp(dragStartOffset_ + delta.x(), -pane, pane));
    }
    event->accept();
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    if (dragging_) {
        dragging_ = false;
        // Snap: past half the pane it opens, otherwise it closes.
        const int pane = paneWidth();
        // With a pane of 100 px, a row released at 50 opens and one released at 49 closes; the end
        // side mirrors this.
        if (swipeOffset_ >= pane / 2)
            setSwipe(swipeKey_, pane);
        else if (swipeOffset_ <= -pane / 2)
            setSwipe(swipeKey_, -pane);
        else
            closeSwipe();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Off the rows, index.row() is -1 as well and would equal a pressRow_ of -1, hence the second
    // test.
    if (index.row() != pressRow_ || pressRow_ < 0) {
        closeSwipe();
        return;
    }
    const int row = pressRow_;
    const SwipeSide side = openSide(row);
    if (side != SwipeSide::none) {
        // A tap on the open row: the revealed action, or anywhere else just closes it.
        const QRect rect = visualRect(index);
        // In a 400 px row starting at 0 and open by 100, x from 0 to 99 hits the start pane. Open
        // by -100, x from 300 on hits the end pane, since rect.right() is 399.
        if (side == SwipeSide::start && pos.x() < rect.left() + swipeOffset(row))
            triggerStartAction(row);
        else if (side == SwipeSide::end && pos.x() > rect.right() + swipeOffset(row))
            triggerEndAction(row);
        else
            closeSwipe();
        return;
    }
    // While another row is open, a tap only closes that one; the tapped row does not react until
    // the next tap.
    if (!swipeKey_.isEmpty()) {
        closeSwipe();
        return;
    }
    emit entryTapped(row);
}

// A press that follows the last one quickly comes as a double click: it starts a drag or a tap
// like any press. (Swallowed, it left every quick retry of a swipe without effect.)
void EntryListView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void EntryListView::scrollContentsBy(int dx, int dy) {
    // During a drag the row stays open even if the list scrolls, otherwise the gesture would lose
    // its row.
    if (dy != 0 && !swipeKey_.isEmpty() && !dragging_)
        closeSwipe();
    QListView::scrollContentsBy(dx, dy);
}

void EntryListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (spinnerVisible())
        scheduleLoadMore();
}

void EntryListView::updateGeometries() {
    QListView::updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    // The base class sets a range without the bottom space, so this must follow it. A content of
    // 1000 px in a viewport of 600 scrolls to 1000 + 88 - 600 = 488. An empty list keeps the base
    // range.
    if (model_ && model_->rowCount() > 0)
        bar->setRange(0, std::max(0, contentsSize().height() + kBottomSpace - viewport()->height()));
}

void EntryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Row heights depend on the width (tags wrap); panes are a quarter of it.
    if (!swipeKey_.isEmpty())
        closeSwipe();
    scheduleDelayedItemsLayout();
}

bool EntryListView::spinnerVisible() const {
    if (!model_ || !model_->hasSpinnerRow() || !isVisible())
        return false;
    const QRect rect = visualRect(model_->index(static_cast<int>(model_->shownRows())));
    return rect.isValid() && rect.intersects(viewport()->rect());
}

void EntryListView::scheduleLoadMore() {
    // Several paints may come before the timer fires; the flag makes them load one page, not one
    // each.
    if (loadMoreScheduled_)
        return;
    loadMoreScheduled_ = true;
    // After the frame: the next page, if the spinner is still there and still shown.
    QTimer::singleShot(0, this, [this] {
        loadMoreScheduled_ = false;
        // Checked again because the list may have been reset or scrolled meanwhile. If the spinner
        // is still in view after the new page, the next paint schedules another.
        if (model_ && model_->hasSpinnerRow() && spinnerVisible())
            model_->loadMoreRows();
    });
}

}  // namespace lockmere

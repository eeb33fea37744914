#pragma once

#include <QListView>
#include <QPoint>
#include <QString>

namespace lockmere {

class EntryListModel;

// The vault list's rows (`EntryListView` for the flat rows, `GroupedEntryListView` for the
// rows of several vaults: the same view over a flat or grouped model). Rows are painted by
// EntryTileDelegate and built lazily, page by page: when the spinner row at the end comes into
// view, the next page is loaded after the frame.
//
// Every row can be swiped: toward the end edge it reveals the start pane (favourite action),
// toward the start edge the end pane (delete action), each 25 % of the row. A tap on a pane's
// action runs it and closes the row; scrolling, or a tap anywhere else, closes an open row.
class EntryListView : public QListView {
    Q_OBJECT
public:
    enum class SwipeSide { none, start, end };

    explicit EntryListView(QWidget* parent = nullptr);

    void setEntryModel(EntryListModel* model);
    EntryListModel* entryModel() const { return model_; }

    // Horizontal offset of a row's content in pixels: positive while the start pane shows,
    // negative while the end pane shows.
    int swipeOffset(int row) const;
    SwipeSide openSide(int row) const;
    int paneWidth() const;
    void openSwipe(int row, SwipeSide side);
    void closeSwipe();

    // What a tap on the action of the start or end pane does: the action, then the row closes.
    void triggerStartAction(int row);
    void triggerEndAction(int row);

    // Space below the last row, so that the floating button never covers it.
    static constexpr int kBottomSpace = 88;
    // A horizontal move beyond this starts a swipe (pixels).
    static constexpr int kDragSlop = 8;

signals:
    void entryTapped(int row);
    void favoriteToggleRequested(int row);
    void deleteRequested(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowOfKey(const QString& key) const;
    void setSwipe(const QString& key, int offset);
    void scheduleLoadMore();
    bool spinnerVisible() const;

    EntryListModel* model_ = nullptr;
    QString swipeKey_;  // row key of the swiped row
    int swipeOffset_ = 0;

    // The gesture in progress.
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPos_;
    int pressRow_ = -1;
    int dragStartOffset_ = 0;
    bool loadMoreScheduled_ = false;
};

}  // namespace lockmere

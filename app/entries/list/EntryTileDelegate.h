#pragma once

#include "app/entries/list/EntryTileContent.h"

#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

namespace lockmere {

class EntryListView;

// Where the parts of one row go. Rows grow with their subtitle and tag lines.
struct EntryTileLayout {
    enum class Badge { favorite, otp, reused };

    QRect leading;  // the 44x44 icon box
    QRect title;
    QList<QPair<Badge, QRect>> badges;  // icons after the title, in this order
    QRect subtitle;
    QRect categoryBadge;
    QList<QRect> tagChips;  // the shown tags, then the "+n" chip
    QRect chevron;

    static EntryTileLayout of(const QRect& row, const EntryTileContent& content);
    static int heightFor(int width, const EntryTileContent& content);
};

// Paints the rows of EntryListView: the entry row (`EntryTileHeader`), the swipe panes behind
// a row that is being swiped, and the spinner row at the end of a page.
class EntryTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EntryTileDelegate(EntryListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static constexpr int kSpinnerRowHeight = 56;

private:
    void paintEntry(QPainter* painter, const QRect& rect, const EntryTileContent& content) const;
    void paintPanes(QPainter* painter, const QRect& rect, int offset, bool favorite) const;
    void paintSpinner(QPainter* painter, const QRect& rect) const;

    EntryListView* view_;
};

}  // namespace lockmere

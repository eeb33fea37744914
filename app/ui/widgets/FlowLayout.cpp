/*
 * One pass over the items serves both measuring and placing: a flag decides whether the positions
 * are applied, so the height reported for a width matches the later placement. The layout owns its
 * items, and the pass gives empty ones neither space nor a gap.
 */
#include "app/ui/widgets/FlowLayout.h"

#include <QWidget>

namespace lockmere {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing) : QLayout(parent), runSpacing_(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    // takeAt() returns null once the list is empty, which ends the loop. Only the layout items are
    // deleted here, not the widgets they wrap.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout until it gets null, so an index out of range must not fail.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

QSize FlowLayout::sizeHint() const {
    // One run holding everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? spacing() : 0);
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int runHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is cut to its width, so it cannot overhang.
        const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // QRect::right() is one less than the true edge, hence the + 1. In a width of 100 with
        // spacing 8, two items of 46 end exactly at 100 and share a run. The first test keeps a
        // run from being left empty.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += runHeight + runSpacing_;
            runHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        runHeight = qMax(runHeight, hint.height());
    }
    return y + runHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace lockmere

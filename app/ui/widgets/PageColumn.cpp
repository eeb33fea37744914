/*
 * Nests a content widget in a MaxWidthBody in a page scroll area and returns pointers to the
 * parts. Qt parents own these widgets, so the struct owns nothing.
 */
#include "app/ui/widgets/PageColumn.h"

#include "app/ui/widgets/MaxWidthBody.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace lockmere {

PageColumn PageColumn::create(const QMargins& margins, int spacing, QWidget* scrollParent) {
    QScrollArea* scroll = newPageScrollArea(scrollParent);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    scroll->setWidget(new MaxWidthBody(content));
    return {scroll, content, layout};
}

PageColumn PageColumn::fill(QWidget* host, const QMargins& margins, int spacing) {
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    // With `host` as parent, the scroll area has an owner even before the layout takes it.
    PageColumn column = create(margins, spacing, host);
    outer->addWidget(column.scroll);
    return column;
}

}  // namespace lockmere

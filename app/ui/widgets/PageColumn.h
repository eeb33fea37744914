#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace lockmere {

// The body most pages scroll: a page scroll area (newPageScrollArea) holding one column of
// content, centred and at most MaxWidthBody::kMaxWidth wide. Widgets go into `layout`, with
// `content` as their parent.
struct PageColumn {
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* layout;

    // `scrollParent` holds the scroll area until it is placed (Page::setBody or a layout).
    static PageColumn create(const QMargins& margins, int spacing, QWidget* scrollParent = nullptr);
    // A column that fills `host` edge to edge, for screens that are plain widgets.
    static PageColumn fill(QWidget* host, const QMargins& margins, int spacing);
};

}  // namespace lockmere

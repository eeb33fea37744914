/*
 * Makes a scroll area that resizes its widget with the viewport; content too wide gets no
 * horizontal bar.
 */
#include "app/ui/widgets/PageScrollArea.h"

#include <QScrollArea>

namespace lockmere {

QScrollArea* newPageScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

}  // namespace lockmere

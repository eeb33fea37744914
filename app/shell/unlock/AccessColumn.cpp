/*
 * Wraps a column in a holder whose row layout has a stretch on either side, and makes that holder
 * the scroll area's content.
 */
#include "app/shell/unlock/AccessColumn.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QWidget>

namespace lockmere {

QScrollArea* centredScrollColumn(QWidget* column) {
    auto* scroll = newPageScrollArea();
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(24, 32, 24, 24);
    row->addStretch(1);
    column->setMaximumWidth(420);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The weights 1:100:1 give a narrow window's width almost entirely to the column; once it
    // reaches 420 px, the two equal stretches share the rest and keep it centred.
    row->addWidget(column, 100);
    row->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

}  // namespace lockmere

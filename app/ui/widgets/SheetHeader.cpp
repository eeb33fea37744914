/*
 * Stacks the handle, the title and a nested layout for the rows, with the gaps set explicitly.
 * Rows given to the constructor and rows added later both go through addRow, so they appear in
 * call order.
 */
#include "app/ui/widgets/SheetHeader.h"

#include "app/ui/theme/AppFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

SheetHeader::SheetHeader(const QString& title, const QList<QWidget*>& rows, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 8);
    layout->setSpacing(0);

    auto* handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(36, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    title_ = new QLabel(title, this);
    title_->setFont(AppFonts::text(18, QFont::DemiBold));
    title_->setContentsMargins(24, 0, 24, 8);
    layout->addWidget(title_);

    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Attached before the rows go in, so that each added row becomes a child of this widget.
    layout->addLayout(rows_);
    for (QWidget* row : rows)
        addRow(row);
}

void SheetHeader::addRow(QWidget* row) { rows_->addWidget(row); }

}  // namespace lockmere

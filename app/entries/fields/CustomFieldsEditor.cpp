/*
 * Shows a list of custom fields as rows that can be edited, removed, added and dragged into a new
 * order. An edit never alters fields_ directly: a changed copy is computed from it and passed to
 * onChange_, and the display follows when setFields is called with the new list. setFields reuses
 * rows by position, so a row belongs to a place in the list and not to a particular field.
 * Dragging is handled by an event filter on the rows' handles, with drag_ holding its state from
 * press to release.
 */
#include "app/entries/fields/CustomFieldsEditor.h"

#include "app/core/async/Detached.h"
#include "app/entries/fields/CustomFieldList.h"
#include "app/entries/fields/CustomFieldRow.h"
#include "app/entries/fields/FieldTypeChoosers.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

CustomFieldsEditor::CustomFieldsEditor(QList<CustomField> fields, ChangeCallback onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("customFieldsCount"));
    count_->setFont(AppFonts::text(15, QFont::DemiBold));
    header->addWidget(count_, 1);
    add_ = new QPushButton(QStringLiteral("Feld hinzufügen"), this);
    add_->setObjectName(QStringLiteral("addCustomFieldButton"));
    add_->setProperty("variant", QStringLiteral("text"));
    add_->setIcon(glyphIcon(icons::add, ThemeColors::of(this).primary));
    add_->setCursor(Qt::PointingHandCursor);
    connect(add_, &QPushButton::clicked, this,
            [this] { runDetached(chooseNewFieldType(), QStringLiteral("CustomFieldsEditor: add")); });
    header->addWidget(add_);
    layout->addLayout(header);

    empty_ = new QFrame(this);
    empty_->setObjectName(QStringLiteral("customFieldsEmptyCard"));
    empty_->setProperty("card", true);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(16, 20, 16, 20);
    emptyLayout->setSpacing(6);
    auto* emptyIcon = new QLabel(QString(QChar(icons::addCircleOutline)), empty_);
    emptyIcon->setFont(AppFonts::icon(32));
    auto* emptyTitle = new QLabel(QStringLiteral("Keine eigenen Felder"), empty_);
    emptyTitle->setFont(AppFonts::text(14, QFont::Medium));
    auto* emptyHint =
        new QLabel(QStringLiteral("Tippe auf \"Feld hinzufügen\" um unbegrenzt\neigene Felder zu erstellen."), empty_);
    emptyHint->setFont(AppFonts::text(12));
    for (QLabel* label : {emptyIcon, emptyTitle, emptyHint}) {
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("role", QStringLiteral("muted"));
        emptyLayout->addWidget(label);
    }
    layout->addWidget(empty_);

    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(8);
    layout->addWidget(list_);

    // Comes last because it writes to the count label, the empty card and the list built above.
    setFields(std::move(fields));
}

// Only reports the list. Storing it here would bypass the owner, which decides what setFields
// shows next.
void CustomFieldsEditor::change(const QList<CustomField>& fields) {
    if (onChange_)
        onChange_(fields);
}

void CustomFieldsEditor::setFields(QList<CustomField> fields) {
    fields_ = std::move(fields);
    count_->setText(QStringLiteral("Eigene Felder (%1)").arg(fields_.size()));
    // Surplus rows go from the end, whichever field was removed. Removing B from A, B, C drops the
    // third row, and the second is then given C.
    while (rows_.size() > fields_.size()) {
        CustomFieldRow* row = rows_.takeLast();
        listLayout_->removeWidget(row);
        // The row may be the sender of the click that removed it: empty it now, delete it later.
        row->releaseInputs();
        row->hide();
        row->deleteLater();
    }
    for (int i = 0; i < fields_.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setField(fields_[i], i);
            continue;
        }
        CustomFieldRow::Callbacks callbacks;
        // Built without callbacks because they capture the row's own pointer, which exists only
        // after construction.
        auto* row = new CustomFieldRow(fields_[i], i, {}, list_);
        // The index is asked for when the callback runs, so it matches the position setField last
        // gave the row.
        callbacks.onChange = [this, row](const CustomField& field) {
            change(replaceCustomField(fields_, row->index(), field));
        };
        callbacks.onRemove = [this, row] { change(removeCustomField(fields_, row->index())); };
        callbacks.onTypeChange = [this, row](FieldType type) {
            change(changeCustomFieldType(fields_, row->index(), type));
        };
        row->setCallbacks(std::move(callbacks));
        // Only the handle is watched, so pressing elsewhere in the row does not start a drag.
        row->dragHandle()->installEventFilter(this);
        rows_.append(row);
        listLayout_->addWidget(row);
    }
    empty_->setVisible(fields_.isEmpty());
    list_->setVisible(!fields_.isEmpty());
}

QCoro::Task<void> CustomFieldsEditor::chooseNewFieldType() {
    // The editor may be deleted while the chooser is open; a cancelled choice ends here as well.
    QPointer<CustomFieldsEditor> self(this);
    const std::optional<FieldType> type = co_await lockmere::chooseNewFieldType(this);
    if (!self || !type)
        co_return;
    // fields_ is read after the wait, so edits made in the meantime are kept.
    self->change(addCustomField(self->fields_, *type));
}

void CustomFieldsEditor::moveField(int oldIndex, int newIndex) {
    change(reorderCustomFields(fields_, oldIndex, newIndex));
}

// Counts the rows whose middle lies above y, giving 0 to the number of rows. With middles at 20,
// 70 and 120, y = 80 gives 2, the place before the third row. The dragged row is counted too, as
// reorderCustomFields expects.
int CustomFieldsEditor::dropIndexAt(int y) const {
    int index = 0;
    for (CustomFieldRow* row : rows_) {
        if (y > row->geometry().center().y())
            ++index;
    }
    return index;
}

bool CustomFieldsEditor::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                return false;
            CustomFieldRow* row = nullptr;
            for (CustomFieldRow* candidate : rows_) {
                if (candidate->dragHandle() == handle)
                    row = candidate;
            }
            if (!row)
                return false;
            // The pointer's distance from the row's top edge. Subtracting it on each move keeps
            // the picture from jumping so that its top sits under the pointer.
            drag_.row = row;
            drag_.grabOffset = handle->mapTo(list_, press->position().toPoint()).y() - row->y();
            // The dragged row is drawn lifted: a shadowed picture of it follows the pointer.
            drag_.lifted = new QLabel(list_);
            drag_.lifted->setPixmap(row->grab());
            auto* shadow = new QGraphicsDropShadowEffect(drag_.lifted);
            shadow->setBlurRadius(16);
            shadow->setOffset(0, 6);
            shadow->setColor(QColor(0, 0, 0, 110));
            drag_.lifted->setGraphicsEffect(shadow);
            drag_.lifted->setGeometry(row->geometry());
            drag_.lifted->show();
            drag_.lifted->raise();
            drag_.marker = new QWidget(list_);
            drag_.marker->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ThemeColors::of(this).primary)));
            drag_.marker->hide();
            row->setGraphicsEffect(nullptr);
            handle->setCursor(Qt::ClosedHandCursor);
            // Qt sends the following moves and the release to the widget that was pressed, so the
            // drag goes on when the pointer leaves the handle.
            return true;
        }
        case QEvent::MouseMove: {
            if (!drag_.row)
                return false;
            // Converted to the list's coordinates, the ones row positions use; the event itself
            // counts from the handle's corner.
            const int y = handle->mapTo(list_, static_cast<QMouseEvent*>(event)->position().toPoint()).y();
            drag_.lifted->move(drag_.lifted->x(), y - drag_.grabOffset);
            const int target = dropIndexAt(y);
            // Centres the 2-pixel marker in the 8-pixel gap: above a row at y = 108 it covers 103
            // and 104. Past the last row there is no row to measure from, so it goes below that
            // one.
            const int markerY = target < rows_.size() ? rows_[target]->y() - 5 : rows_.last()->geometry().bottom() + 3;
            drag_.marker->setGeometry(0, markerY, list_->width(), 2);
            drag_.marker->show();
            drag_.marker->raise();
            drag_.lifted->raise();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!drag_.row)
                return false;
            handle->setCursor(Qt::OpenHandCursor);
            const int y = handle->mapTo(list_, static_cast<QMouseEvent*>(event)->position().toPoint()).y();
            const int from = drag_.row->index();
            const int to = dropIndexAt(y);
            // The drag ends before the move is reported, so no drag state is left if the owner
            // calls setFields at once. Both positions are read beforehand because this resets
            // drag_.
            finishDrag();
            // Two targets mean no move: a row at 1 dropped at 1 or at 2 ends up at 1 again, since
            // its own removal shifts the second.
            if (to != from && to != from + 1)
                moveField(from, to);
            return true;
        }
        default:
            return false;
    }
}

// Deletes the picture and the marker at once; neither is in the layout, so the rows do not shift.
// With drag_ reset, later moves and releases are ignored until the next press.
void CustomFieldsEditor::finishDrag() {
    delete drag_.lifted;
    delete drag_.marker;
    drag_ = Drag{};
}

}  // namespace lockmere

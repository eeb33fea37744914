#pragma once

#include "app/core/model/FieldType.h"

#include <QAbstractButton>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The type chip at the start of a custom-field row: the type's icon, its label in the accent
// colour and a drop-down arrow on a lightly tinted background.
class FieldTypeChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FieldTypeChip(FieldType type, QWidget* parent = nullptr);

    void setType(FieldType type);
    FieldType type() const { return type_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FieldType type_;
};

// "Feldtyp ändern": one option per type, the current one marked. The chosen type (also the
// current one), or nothing when the dialog was closed otherwise.
QCoro::Task<std::optional<FieldType>> chooseFieldType(QWidget* context, FieldType current);

// "Feldtyp wählen": a bottom sheet with every type and its description. Nothing when the sheet
// was dismissed.
QCoro::Task<std::optional<FieldType>> chooseNewFieldType(QWidget* context);

}  // namespace lockmere

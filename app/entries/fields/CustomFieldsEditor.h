#pragma once

#include "app/core/model/CustomField.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lockmere {

class CustomFieldRow;

// The entry editor's custom fields: a header with the count and "Feld hinzufügen", then one
// row per field, reorderable by dragging a row's handle. The editor keeps no list of its own:
// every operation hands a changed copy of the given list to `onChange`, and the owner gives
// the new list back with setFields. Rows are matched to the list by position.
class CustomFieldsEditor : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QList<CustomField>&)>;

    CustomFieldsEditor(QList<CustomField> fields, ChangeCallback onChange, QWidget* parent = nullptr);

    void setFields(QList<CustomField> fields);
    const QList<CustomField>& fields() const { return fields_; }
    QList<CustomFieldRow*> rows() const { return rows_; }

    QCoro::Task<void> chooseNewFieldType();
    // The drag result (the new index counts positions before the removal).
    void moveField(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void change(const QList<CustomField>& fields);
    int dropIndexAt(int y) const;
    void finishDrag();

    QList<CustomField> fields_;
    ChangeCallback onChange_;
    QLabel* count_;
    QPushButton* add_;
    QWidget* empty_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<CustomFieldRow*> rows_;

    struct Drag {
        QPointer<CustomFieldRow> row;
        QLabel* lifted = nullptr;
        QWidget* marker = nullptr;
        int grabOffset = 0;
    };
    Drag drag_;
};

}  // namespace lockmere

#pragma once

#include "app/core/model/CustomField.h"

#include <QFrame>

#include <qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace lockmere {

class FieldTypeChip;
class IconActionButton;

// One custom field in the editor: type chip, label input, hide toggle, remove button and drag
// handle, and below them the value input of the field's type. Typing never rebuilds the row;
// a row given another field (after a reorder, removal or type change) takes over only the
// texts its inputs do not already show. The inputs are emptied before the row goes away.
class CustomFieldRow : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const CustomField&)> onChange;
        std::function<void()> onRemove;
        std::function<void(FieldType)> onTypeChange;
    };

    CustomFieldRow(const CustomField& field, int index, Callbacks callbacks, QWidget* parent = nullptr);
    ~CustomFieldRow() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // syncRowInputs: the row now stands for `field` at `index`.
    void setField(const CustomField& field, int index);
    const CustomField& field() const { return field_; }
    int index() const { return index_; }

    QLineEdit* valueLine() const { return valueLine_; }
    QPlainTextEdit* valueNote() const { return valueNote_; }
    QString valueText() const;
    bool isValueMasked() const;
    IconActionButton* dateButton() const { return date_; }
    QWidget* dragHandle() const;

    // Empties and disconnects the inputs (before the row goes away).
    void releaseInputs();

    QCoro::Task<void> chooseFieldType();
    QCoro::Task<void> pickDate();

private:
    void buildValueInput();
    void applyPresentation();
    void emitChange(const CustomField& changed);

    CustomField field_;
    int index_;
    Callbacks callbacks_;
    FieldTypeChip* chip_;
    QLineEdit* label_;
    IconActionButton* hide_;
    IconActionButton* remove_;
    QLabel* handle_;
    QHBoxLayout* valueRow_;
    QLineEdit* valueLine_ = nullptr;
    QPlainTextEdit* valueNote_ = nullptr;
    IconActionButton* date_ = nullptr;
};

}  // namespace lockmere

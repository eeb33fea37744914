#pragma once

#include "app/ui/dialogs/AppDialog.h"

class QLineEdit;
class QPushButton;

namespace lockmere {

// Asks for the entry's title before a deletion: "Löschen" is enabled only while the typed
// text, trimmed and lower-cased, equals the title trimmed and lower-cased. Accepted means
// delete. The input is emptied when the dialog closes.
class DeleteEntryConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    DeleteEntryConfirmDialog(QWidget* parent, const QString& entryTitle);
    ~DeleteEntryConfirmDialog() override;

    QLineEdit* input() const { return input_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    void done(int result) override;

private:
    void updateButton();

    QString title_;
    QLineEdit* input_;
    QPushButton* delete_;
};

}  // namespace lockmere

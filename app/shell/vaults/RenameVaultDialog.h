#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <optional>

class QLineEdit;

namespace lockmere {

// "Tresor umbenennen": the field starts with the current name; "Umbenennen" closes with the
// text exactly as typed (the vault service checks it). The field is emptied when the dialog
// closes.
class RenameVaultDialog : public AppDialog {
    Q_OBJECT
public:
    RenameVaultDialog(QWidget* parent, const QString& currentName);
    ~RenameVaultDialog() override;

    QLineEdit* nameField() const { return name_; }
    QPushButton* renameButton() const { return rename_; }
    const std::optional<QString>& result() const { return result_; }

    void submitRenameVaultDialog();

protected:
    void done(int result) override;

private:
    QLineEdit* name_;
    QPushButton* rename_;
    std::optional<QString> result_;
};

}  // namespace lockmere

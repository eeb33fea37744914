#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <optional>

class QLabel;
class QLineEdit;

namespace lockmere {

class ToggleSwitch;

struct CreateVaultResult {
    QString name;  // trimmed
    bool firm = false;
};

// "Neuen Tresor erstellen": a name of at most 50 characters and the company flag. "Erstellen"
// refuses a blank name (snack bar, the dialog stays open). The field is emptied when the dialog
// closes.
class CreateVaultDialog : public AppDialog {
    Q_OBJECT
public:
    explicit CreateVaultDialog(QWidget* parent);
    ~CreateVaultDialog() override;

    const std::optional<CreateVaultResult>& result() const { return result_; }

    void submitCreateVaultDialog();

protected:
    void done(int result) override;

private:
    void updateFirmRow();

    QLineEdit* name_;
    ToggleSwitch* firm_;
    QLabel* firmIcon_;
    QLabel* firmSubtitle_;
    QPushButton* create_;
    std::optional<CreateVaultResult> result_;
};

}  // namespace lockmere

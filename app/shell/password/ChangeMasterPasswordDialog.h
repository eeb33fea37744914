#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QPointer>

#include <qcorotask.h>

class QLabel;
class QLineEdit;

namespace lockmere {

class BusyButton;
class VaultOperations;

// "Master-Passwort ändern": current password, new password (the rules of
// `masterPasswordIssues`) and its confirmation, checked when "Ändern" is pressed. After the
// change the biometric keys of the unlocked vaults are renewed; the stored keys of vaults that
// are locked now are kept. A change runs once at a time: "Ändern" is disabled while it runs.
// The fields are emptied when the dialog closes.
class ChangeMasterPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    ChangeMasterPasswordDialog(VaultOperations& vaults, QWidget* parent);
    ~ChangeMasterPasswordDialog() override;

    bool isBusy() const { return busy_; }

    // Checks the form; true when every field passes (messages under the failing fields).
    bool validateForm();
    QCoro::Task<void> submitChangeMasterPassword();

protected:
    void done(int result) override;

private:
    void clearFields();

    QPointer<VaultOperations> vaults_;
    QLineEdit* current_;
    QLineEdit* new_;
    QLineEdit* confirm_;
    QLabel* currentError_;
    QLabel* newError_;
    QLabel* confirmError_;
    BusyButton* change_;
    bool busy_ = false;
};

}  // namespace lockmere

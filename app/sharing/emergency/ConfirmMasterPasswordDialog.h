#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QString>

#include <optional>

class QLineEdit;

namespace lockmere {

// "Master-Passwort bestaetigen": one obscured field; "OK" closes with the text exactly as
// typed (also empty) and compares it with nothing: whatever it is meant to open decides. The
// field is emptied when the dialog closes.
class ConfirmMasterPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ConfirmMasterPasswordDialog(QWidget* parent);
    ~ConfirmMasterPasswordDialog() override;

    QLineEdit* passwordField() const { return field_; }
    QPushButton* okButton() const { return ok_; }
    const std::optional<QString>& result() const { return result_; }

    // Shows the dialog over `parent`; the typed text, or none when it was cancelled.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

protected:
    void done(int result) override;

private:
    void submit();

    QLineEdit* field_;
    QPushButton* ok_;
    std::optional<QString> result_;
};

}  // namespace lockmere

#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <optional>

namespace lockmere {

class PasswordField;

// "Master-Passwort bestaetigen": one obscured field, focused on opening. "Bestaetigen" gives
// the text exactly as typed (also an empty one); "Abbrechen" or dismissing gives none.
class MasterPasswordPrompt : public AppDialog {
    Q_OBJECT
public:
    explicit MasterPasswordPrompt(QWidget* parent);
    ~MasterPasswordPrompt() override;

    PasswordField* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Shows the prompt over `parent` and waits for its answer.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

private:
    PasswordField* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}  // namespace lockmere

#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <qcorotask.h>

#include <optional>

class QAction;
class QLineEdit;

namespace lockmere {

// "Tresor entsperren": asks for the master password of a vault file to import, with a
// show/hide button. "Entsperren" and the enter key return the typed text, "Abbrechen" none.
class ImportVaultPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ImportVaultPasswordDialog(QWidget* parent);

    QLineEdit* input() const { return input_; }
    QAction* visibilityToggle() const { return toggle_; }
    void toggleVisibility();

    // Shows the dialog and waits for it; the input is emptied and the dialog released when it
    // closes, also when it fails.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

private:
    void applyVisibility();

    QLineEdit* input_;
    QAction* toggle_;
    bool shown_ = false;
};

}  // namespace lockmere

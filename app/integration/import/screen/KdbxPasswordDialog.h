#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <qcorotask.h>

#include <optional>

class QAction;
class QLineEdit;

namespace lockmere {

// "KeePass Passwort": asks for the master password of a KeePass database, with a show/hide
// button. "Entschlüsseln" and the enter key return the typed text (an empty one too),
// "Abbrechen" returns none.
class KdbxPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    explicit KdbxPasswordDialog(QWidget* parent);

    QLineEdit* input() const { return input_; }
    QAction* visibilityToggle() const { return toggle_; }
    void toggleVisibility();

    // Shows the dialog and waits for it; the input is emptied and the dialog released when it
    // closes.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

private:
    void applyVisibility();

    QLineEdit* input_;
    QAction* toggle_;
    bool shown_ = false;
};

}  // namespace lockmere

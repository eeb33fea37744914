#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <qcorotask.h>

#include <optional>

class QLineEdit;

namespace lockmere {

// "KeePass Passwort": asks for the master password of a KeePass database. "Entschlüsseln" and
// the enter key return the typed text (an empty one too), "Abbrechen" returns none.
class KdbxPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    explicit KdbxPasswordDialog(QWidget* parent);

    QLineEdit* input() const { return input_; }

    // Shows the dialog and waits for it; the input is emptied and the dialog released when it
    // closes.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

private:
    QLineEdit* input_;
};

}  // namespace lockmere

#pragma once

class QWidget;

namespace lockmere {

// The plain "Abbrechen" of the entry screens' dialogs: closes the dialog that holds
// `context` without a result, or, outside a dialog, pops the page it belongs to.
void closeDialog(QWidget* context);

}  // namespace lockmere

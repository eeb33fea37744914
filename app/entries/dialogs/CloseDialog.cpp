/*
 * Walks up from `context` through its parents and rejects the nearest QDialog; the Navigator is
 * asked only when no dialog is found.
 */
#include "app/entries/dialogs/CloseDialog.h"

#include "app/ui/navigation/Navigator.h"

#include <QDialog>

namespace lockmere {

void closeDialog(QWidget* context) {
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
            return;
        }
    }
    if (Navigator* navigator = Navigator::of(context))
        navigator->pop();
}

}  // namespace lockmere

/*
 * Runs a dialog with an input field and returns the field's text on acceptance, cleaning up on
 * every outcome.
 */
#include "app/ui/dialogs/SecretPrompt.h"

#include "app/ui/dialogs/AppDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <exception>

namespace lockmere {

QCoro::Task<std::optional<QString>> askSecretText(QDialog* shown, QLineEdit* field) {
    QPointer<QDialog> dialog(shown);
    QPointer<QLineEdit> input(field);
    int result = QDialog::Rejected;
    std::exception_ptr failure;
    try {
        QCoro::Task<int> opening = openDialog(dialog);
        result = co_await std::move(opening);
    } catch (...) {
        // The failure is held back so that the clearing and deletion below still run before it is
        // rethrown.
        failure = std::current_exception();
    }
    std::optional<QString> text;
    if (dialog) {
        // The text must be taken before the field is cleared. Each pointer is checked because
        // either widget may have vanished during the wait.
        if (!failure && result == QDialog::Accepted && input)
            text = input->text();
        if (input)
            input->clear();
        dialog->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

}  // namespace lockmere

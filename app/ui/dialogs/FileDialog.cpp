#include "app/ui/dialogs/FileDialog.h"

#include "app/ui/dialogs/AppDialog.h"

#include <QFileDialog>
#include <QPointer>

namespace lockmere {

QCoro::Task<std::optional<QString>> chooseFile(QFileDialog* fileDialog) {
    QPointer<QFileDialog> dialog(fileDialog);
    QCoro::Task<int> opening = openDialog(dialog);
    const int result = co_await std::move(opening);
    std::optional<QString> path;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().first();
        dialog->deleteLater();
    }
    co_return path;
}

}  // namespace lockmere

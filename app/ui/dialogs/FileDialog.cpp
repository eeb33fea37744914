/*
 * Creates file dialogs with a sensible start folder and runs them as coroutines that yield one
 * chosen path.
 */
#include "app/ui/dialogs/FileDialog.h"

#include "app/ui/dialogs/AppDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace lockmere {

QString fileDialogStartFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The reported location need not exist, so it is checked before use.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QFileDialog* newFileDialog(QWidget* parent, const QString& title) {
    return new QFileDialog(parent, title, fileDialogStartFolder());
}

QCoro::Task<std::optional<QString>> chooseFile(QFileDialog* fileDialog) {
    // The dialog can be destroyed with its parent during the wait; the pointer then turns null and
    // the result stays empty.
    QPointer<QFileDialog> dialog(fileDialog);
    QCoro::Task<int> opening = openDialog(dialog);
    const int result = co_await std::move(opening);
    std::optional<QString> path;
    if (dialog) {
        // Acceptance alone does not guarantee an entry, and first() needs a non-empty list. Of
        // several selected files, the first is returned.
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().first();
        dialog->deleteLater();
    }
    co_return path;
}

}  // namespace lockmere

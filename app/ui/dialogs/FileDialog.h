#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

class QFileDialog;
class QWidget;

namespace lockmere {

// The folder file dialogs open in: the user's documents folder where it exists, else the home
// folder (never the folder the program was started from).
QString fileDialogStartFolder();

// A file dialog (to be set up as an open or save dialog) that opens in `fileDialogStartFolder()`.
QFileDialog* newFileDialog(QWidget* parent, const QString& title = {});

// Shows a set-up file dialog (open or save) and waits for it; the chosen path, or none when it
// was cancelled or closed with its parent. The dialog is deleted afterwards.
QCoro::Task<std::optional<QString>> chooseFile(QFileDialog* dialog);

}  // namespace lockmere

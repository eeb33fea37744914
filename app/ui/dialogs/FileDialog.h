#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

class QFileDialog;

namespace lockmere {

// Shows a set-up file dialog (open or save) and waits for it; the chosen path, or none when it
// was cancelled or closed with its parent. The dialog is deleted afterwards.
QCoro::Task<std::optional<QString>> chooseFile(QFileDialog* dialog);

}  // namespace lockmere

#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

class QDialog;
class QLineEdit;

namespace lockmere {

// Shows `dialog` and waits for it; the text of `input` (a field of the dialog) when it was
// accepted, none otherwise. The field is emptied and the dialog deleted afterwards, also when
// showing it failed (the failure is passed on).
QCoro::Task<std::optional<QString>> askSecretText(QDialog* dialog, QLineEdit* input);

}  // namespace lockmere

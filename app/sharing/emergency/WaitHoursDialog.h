#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <optional>

class QLineEdit;

namespace lockmere {

// "Wartezeit fuer Recovery (24-168 h)": one numeric field prefilled with the current hours.
// "Speichern" closes with the trimmed text as an integer, or without a result when it is
// none; the range is checked by the caller.
class WaitHoursDialog : public AppDialog {
    Q_OBJECT
public:
    WaitHoursDialog(QWidget* parent, int currentHours);

    QLineEdit* hoursField() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    const std::optional<int>& result() const { return result_; }

    static QCoro::Task<std::optional<int>> ask(QWidget* parent, int currentHours);

private:
    void submit();

    QLineEdit* field_;
    QPushButton* save_;
    std::optional<int> result_;
};

}  // namespace lockmere

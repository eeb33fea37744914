#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QString>

#include <optional>

class QLineEdit;

namespace lockmere {

// What "Emergency-Kontakt hinzufuegen" gives back: the trimmed e-mail and the two numbers as
// typed (the caller checks them).
struct NewEmergencyContact {
    QString email;
    int m = 0;
    int n = 0;
};

// "Emergency-Kontakt hinzufuegen": the contact's e-mail, the threshold M (prefilled 2) and the
// number of shares N (prefilled 3). "Weiter" closes only when both numbers parse.
class AddEmergencyContactDialog : public AppDialog {
    Q_OBJECT
public:
    explicit AddEmergencyContactDialog(QWidget* parent);

    QLineEdit* emailField() const { return email_; }
    QLineEdit* thresholdField() const { return m_; }
    QLineEdit* totalField() const { return n_; }
    QPushButton* nextButton() const { return next_; }
    const std::optional<NewEmergencyContact>& result() const { return result_; }

    static QCoro::Task<std::optional<NewEmergencyContact>> ask(QWidget* parent);

private:
    QLineEdit* addField(const QString& label, const QString& text, const QString& hint = {});
    void submit();

    QLineEdit* email_;
    QLineEdit* m_;
    QLineEdit* n_;
    QPushButton* next_;
    std::optional<NewEmergencyContact> result_;
};

}  // namespace lockmere

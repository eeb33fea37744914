/*
 * Asks for the waiting time in hours and returns it to the awaiting caller. ask() owns the dialog
 * from creation to deletion; submit() parses the field into result_ and closes, and ask() then
 * reads that value.
 */
#include "app/sharing/emergency/WaitHoursDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

WaitHoursDialog::WaitHoursDialog(QWidget* parent, int currentHours)
    : AppDialog(parent, QStringLiteral("Wartezeit fuer Recovery (24-168 h)")) {
    auto* label = new QLabel(QStringLiteral("Stunden (Default 48)"), this);
    label->setProperty("role", QStringLiteral("secondary"));
    setBody(label);
    field_ = new QLineEdit(QString::number(currentHours), this);
    field_->setAccessibleName(QStringLiteral("Stunden (Default 48)"));
    // Only a hint to on-screen keyboards; other characters can still be typed, so submit() has to
    // parse.
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setMaxLength(16);
    label->setBuddy(field_);
    setBody(field_);

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    save_ = addAction(QStringLiteral("Speichern"), QDialog::Accepted, ActionStyle::filled);
    // Drops the button's existing click connections to this dialog, so that closing goes through
    // submit() alone.
    disconnect(save_, &QPushButton::clicked, this, nullptr);
    connect(save_, &QPushButton::clicked, this, &WaitHoursDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, &WaitHoursDialog::submit);
    QTimer::singleShot(0, field_, [field = field_] { field->selectAll(), field->setFocus(); });
}

void WaitHoursDialog::submit() {
    bool ok = false;
    // " 72 " gives 72 and 200 is accepted as well; "abc" or a number too large for int closes as
    // rejected.
    const int hours = field_->text().trimmed().toInt(&ok);
    if (ok)
        result_ = hours;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<std::optional<int>> WaitHoursDialog::ask(QWidget* parent, int currentHours) {
    QPointer<WaitHoursDialog> dialog(new WaitHoursDialog(parent, currentHours));
    const int code = co_await openDialog(dialog);
    std::optional<int> hours;
    // The dialog may have been destroyed with its parent during the wait. result() here is the
    // class's own optional, which hides QDialog::result().
    if (dialog && code == QDialog::Accepted)
        hours = dialog->result();
    delete dialog;
    co_return hours;
}

}  // namespace lockmere

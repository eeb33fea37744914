/*
 * Collects an e-mail and two whole numbers and hands them to a coroutine caller. ask() opens the
 * dialog and waits, while the "Weiter" button and Return in each field lead to submit(). submit()
 * stores the values before it closes with Accepted, which is what lets ask() read them afterwards.
 * Neither the e-mail nor the range of the numbers is checked on the way.
 */
#include "app/sharing/emergency/AddEmergencyContactDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

AddEmergencyContactDialog::AddEmergencyContactDialog(QWidget* parent)
    : AppDialog(parent, QStringLiteral("Emergency-Kontakt hinzufuegen")) {
    email_ = addField(QStringLiteral("E-Mail des Kontakts"), QString());
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    email_->setMaxLength(254);
    m_ = addField(QStringLiteral("Schwelle M"), QStringLiteral("2"), QStringLiteral("Wieviele muessen genehmigen?"));
    n_ = addField(QStringLiteral("Gesamt N (max 5)"), QStringLiteral("3"));
    for (QLineEdit* number : {m_, n_}) {
        number->setInputMethodHints(Qt::ImhDigitsOnly);
        number->setMaxLength(16);
    }

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    next_ = addAction(QStringLiteral("Weiter"), QDialog::Accepted, ActionStyle::filled);
    // Drops every connection from this button's click to the dialog, so that submit() alone
    // decides whether it closes. A handler left in place could accept the dialog with numbers that
    // do not parse.
    disconnect(next_, &QPushButton::clicked, this, nullptr);
    connect(next_, &QPushButton::clicked, this, &AddEmergencyContactDialog::submit);
    // Runs once control is back in the event loop. With the field as context object, the call is
    // dropped if the field is destroyed first.
    QTimer::singleShot(0, email_, [field = email_] { field->setFocus(); });
}

QLineEdit* AddEmergencyContactDialog::addField(const QString& label, const QString& text, const QString& hint) {
    auto* title = new QLabel(label, this);
    title->setProperty("role", QStringLiteral("secondary"));
    bodyLayout()->addWidget(title);
    auto* field = new QLineEdit(text, this);
    field->setAccessibleName(label);
    title->setBuddy(field);
    bodyLayout()->addWidget(field);
    if (!hint.isEmpty()) {
        auto* line = new QLabel(hint, this);
        line->setProperty("role", QStringLiteral("muted"));
        bodyLayout()->addWidget(line);
    }
    bodyLayout()->addSpacing(4);
    connect(field, &QLineEdit::returnPressed, this, &AddEmergencyContactDialog::submit);
    return field;
}

void AddEmergencyContactDialog::submit() {
    bool mOk = false, nOk = false;
    // toInt() fails on empty text, on "2a" and on values beyond int: 99999999999 fits the 16
    // characters allowed but leaves the dialog open.
    const int m = m_->text().trimmed().toInt(&mOk);
    const int n = n_->text().trimmed().toInt(&nOk);
    if (!mOk || !nOk)
        return;  // stays open
    result_ = NewEmergencyContact{email_->text().trimmed(), m, n};
    done(QDialog::Accepted);
}

QCoro::Task<std::optional<NewEmergencyContact>> AddEmergencyContactDialog::ask(QWidget* parent) {
    // The pointer turns null if the dialog is destroyed during the wait, for instance with its
    // parent. The caller then gets none, and the delete below does nothing.
    QPointer<AddEmergencyContactDialog> dialog(new AddEmergencyContactDialog(parent));
    const int code = co_await openDialog(dialog);
    std::optional<NewEmergencyContact> contact;
    if (dialog && code == QDialog::Accepted)
        contact = dialog->result();
    delete dialog;
    co_return contact;
}

}  // namespace lockmere

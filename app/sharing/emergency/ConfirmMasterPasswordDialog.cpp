/*
 * Prompts for the master password and hands the typed text to a coroutine caller. The OK button
 * and Return both run submit(), which copies the text and then closes through done(). Since done()
 * empties the field, the copy has to come first. ask() takes that copy once the wait ends and
 * deletes the dialog.
 */
#include "app/sharing/emergency/ConfirmMasterPasswordDialog.h"
#include "app/ui/clipboard/SecretSelection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

ConfirmMasterPasswordDialog::ConfirmMasterPasswordDialog(QWidget* parent)
    : AppDialog(parent, QStringLiteral("Master-Passwort bestaetigen")) {
    auto* label = new QLabel(QStringLiteral("Master-Passwort"), this);
    label->setProperty("role", QStringLiteral("secondary"));
    setBody(label);
    field_ = new QLineEdit(this);
    SecretSelection::protect(field_);
    field_->setEchoMode(QLineEdit::Password);
    field_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));  // "•"
    field_->setAccessibleName(QStringLiteral("Master-Passwort"));
    field_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    label->setBuddy(field_);
    setBody(field_);

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    ok_ = addAction(QStringLiteral("OK"), QDialog::Accepted, ActionStyle::filled);
    // Leaves submit() as the button's only handler in this dialog: one that called done() earlier
    // would empty the field before submit() read it.
    disconnect(ok_, &QPushButton::clicked, this, nullptr);
    connect(ok_, &QPushButton::clicked, this, &ConfirmMasterPasswordDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, &ConfirmMasterPasswordDialog::submit);
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(); });
}

// Covers a dialog destroyed without passing through done(); the field is a child and still exists
// at this point.
ConfirmMasterPasswordDialog::~ConfirmMasterPasswordDialog() { field_->clear(); }

void ConfirmMasterPasswordDialog::submit() {
    result_ = field_->text();
    done(QDialog::Accepted);
}

// QDialog's accept() and reject() end in done() too, so cancelling empties the field as well.
void ConfirmMasterPasswordDialog::done(int result) {
    field_->clear();
    AppDialog::done(result);
}

QCoro::Task<std::optional<QString>> ConfirmMasterPasswordDialog::ask(QWidget* parent) {
    QPointer<ConfirmMasterPasswordDialog> dialog(new ConfirmMasterPasswordDialog(parent));
    // Guards against the dialog being destroyed with its parent during the wait, in which case the
    // answer is none.
    const int code = co_await openDialog(dialog);
    std::optional<QString> password;
    if (dialog && code == QDialog::Accepted)
        password = dialog->result();
    delete dialog;
    co_return password;
}

}  // namespace lockmere

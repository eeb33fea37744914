/*
 * Asks for the address an invitation goes to and, if needed, the sender's own. submit() checks the
 * input, stores it in result_ and closes through done(), which wipes both fields. Callers
 * therefore read result(), not the fields, once the dialog has been accepted.
 */
#include "app/sharing/screen/InvitePersonDialog.h"

#include "app/ui/dialogs/SnackbarHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

namespace {

QLineEdit* emailField(QWidget* parent, const QString& label) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("name@beispiel.de"));
    field->setAccessibleName(label);
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    field->setMaxLength(254);
    return field;
}

}  // namespace

InvitePersonDialog::InvitePersonDialog(QWidget* parent, const QString& proposedSender)
    : AppDialog(parent, QStringLiteral("Person einladen")) {
    auto* recipientLabel = new QLabel(QStringLiteral("E-Mail des Empfaengers"), this);
    recipientLabel->setProperty("role", QStringLiteral("secondary"));
    setBody(recipientLabel);
    recipient_ = emailField(this, QStringLiteral("E-Mail des Empfaengers"));
    recipient_->setObjectName(QStringLiteral("recipientEmail"));
    setBody(recipient_);

    // Created even when it stays hidden, so submit() and done() can treat both fields alike.
    sender_ = emailField(this, QStringLiteral("Deine E-Mail (fuer Absender)"));
    sender_->setText(proposedSender);
    // Only asked for when nothing can be proposed.
    if (proposedSender.isEmpty()) {
        auto* senderLabel = new QLabel(QStringLiteral("Deine E-Mail (fuer Absender)"), this);
        senderLabel->setProperty("role", QStringLiteral("secondary"));
        setBody(senderLabel);
        setBody(sender_);
    } else {
        sender_->hide();
    }

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    QPushButton* invite = addAction(QStringLiteral("Einladen"), QDialog::Accepted, ActionStyle::filled);
    invite->setObjectName(QStringLiteral("sendInvitation"));
    // Removes what links the button to this dialog, so a click cannot close it past the check in
    // submit(). It has to come before the connect below, or it would remove that one too.
    disconnect(invite, &QPushButton::clicked, this, nullptr);
    connect(invite, &QPushButton::clicked, this, &InvitePersonDialog::submit);
    connect(recipient_, &QLineEdit::returnPressed, this, &InvitePersonDialog::submit);
    // Runs once control is back in the event loop.
    QTimer::singleShot(0, recipient_, [field = recipient_] { field->setFocus(); });
}

InvitePersonDialog::~InvitePersonDialog() {
    recipient_->clear();
    sender_->clear();
}

void InvitePersonDialog::submit() {
    const QString recipient = recipient_->text().trimmed();
    if (recipient.isEmpty() || !recipient.contains(QLatin1Char('@'))) {
        showSnackbar(this, QStringLiteral("Gueltige E-Mail erforderlich"), 4000);
        return;
    }
    // Must be filled before done(), which clears the fields it is read from.
    result_ = InvitationRecipient{recipient, sender_->text().trimmed()};
    done(QDialog::Accepted);
}

void InvitePersonDialog::done(int result) {
    recipient_->clear();
    sender_->clear();
    AppDialog::done(result);
}

}  // namespace lockmere

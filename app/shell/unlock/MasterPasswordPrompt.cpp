/*
 * Asks for the master password in a dialog and hands the text back to the awaiting caller. Enter
 * in the field and the confirm button both end it as accepted; any other result yields no value.
 */
#include "app/shell/unlock/MasterPasswordPrompt.h"

#include "app/shell/unlock/PasswordField.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

MasterPasswordPrompt::MasterPasswordPrompt(QWidget* parent)
    : AppDialog(parent, QStringLiteral("Master-Passwort bestaetigen")) {
    setObjectName(QStringLiteral("masterPasswordPrompt"));
    field_ = new PasswordField(QStringLiteral("Master-Passwort"), /*withEyeButton=*/false, this);
    setBody(field_);
    cancel_ = addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    confirm_ = addAction(QStringLiteral("Bestaetigen"), QDialog::Accepted, ActionStyle::text);
    connect(field_, &QLineEdit::returnPressed, this, [this] { done(QDialog::Accepted); });
    // Focus waits for the next pass of the event loop, after construction; with the field as
    // context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

MasterPasswordPrompt::~MasterPasswordPrompt() = default;

QCoro::Task<std::optional<QString>> MasterPasswordPrompt::ask(QWidget* parent) {
    // The dialog can be destroyed along with its parent while this coroutine is suspended, so the
    // pointer is checked again after the wait.
    QPointer<MasterPasswordPrompt> prompt(new MasterPasswordPrompt(parent));
    const int result = co_await openDialog(prompt);
    std::optional<QString> password;
    // Accepting an empty field returns an empty string, which callers can tell apart from a
    // cancelled prompt.
    if (prompt && result == QDialog::Accepted)
        password = prompt->field()->text();
    if (prompt)
        prompt->deleteLater();  // its field empties itself
    co_return password;
}

}  // namespace lockmere

/*
 * Asks for a KeePass master password with an AppDialog that is awaited as a coroutine. The
 * constructor sets up the input and the buttons, and ask() hands the dialog and its input to
 * askSecretText() and passes on the answer. The show/hide button flips shown_, which
 * applyVisibility() carries over to the echo mode, icon and tooltip.
 */
#include "app/integration/import/screen/KdbxPasswordDialog.h"

#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/SecretPrompt.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace lockmere {

KdbxPasswordDialog::KdbxPasswordDialog(QWidget* parent) : AppDialog(parent, QStringLiteral("KeePass Passwort")) {
    setObjectName(QStringLiteral("KdbxPasswordDialog"));
    setMessage(QStringLiteral("Gib das Master-Passwort der KeePass-Datei ein, um sie zu entschlüsseln."));
    input_ = new QLineEdit(this);
    SecretSelection::protect(input_);
    input_->setPlaceholderText(QStringLiteral("Master-Passwort"));
    input_->setAccessibleName(QStringLiteral("Master-Passwort"));
    input_->addAction(glyphIcon(icons::lock, ThemeColors::of(parent).secondaryText), QLineEdit::LeadingPosition);
    toggle_ = input_->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(toggle_, &QAction::triggered, this, &KdbxPasswordDialog::toggleVisibility);
    setBody(input_);
    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    addAction(QStringLiteral("Entschlüsseln"), QDialog::Accepted, ActionStyle::filled);
    // Enter accepts whatever has been typed; nothing here checks for an empty input.
    connect(input_, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Sets the password echo mode and the first icon of toggle_, which was added without one.
    applyVisibility();
    input_->setFocus();
}

void KdbxPasswordDialog::toggleVisibility() {
    shown_ = !shown_;
    applyVisibility();
}

void KdbxPasswordDialog::applyVisibility() {
    const QColor color = ThemeColors::of(parentWidget()).secondaryText;
    input_->setEchoMode(shown_ ? QLineEdit::Normal : QLineEdit::Password);
    toggle_->setIcon(glyphIcon(shown_ ? icons::visibilityOff : icons::visibility, color));
    toggle_->setToolTip(shown_ ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"));
}

// Nothing is caught here, so an exception from askSecretText() reaches the awaiting caller and is
// not mistaken for a cancelled prompt.
QCoro::Task<std::optional<QString>> KdbxPasswordDialog::ask(QWidget* parent) {
    auto* dialog = new KdbxPasswordDialog(parent);
    co_return co_await askSecretText(dialog, dialog->input_);
}

}  // namespace lockmere

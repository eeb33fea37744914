#include "app/integration/import/screen/KdbxPasswordDialog.h"

#include "app/ui/dialogs/SecretPrompt.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QLineEdit>
#include <QPushButton>

namespace lockmere {

KdbxPasswordDialog::KdbxPasswordDialog(QWidget* parent) : AppDialog(parent, QStringLiteral("KeePass Passwort")) {
    setObjectName(QStringLiteral("KdbxPasswordDialog"));
    setMessage(QStringLiteral("Gib das Master-Passwort der KeePass-Datei ein, um sie zu entschlüsseln."));
    input_ = new QLineEdit(this);
    input_->setEchoMode(QLineEdit::Password);
    input_->setPlaceholderText(QStringLiteral("Master-Passwort"));
    input_->setAccessibleName(QStringLiteral("Master-Passwort"));
    input_->addAction(glyphIcon(icons::lock, ThemeColors::of(parent).secondaryText), QLineEdit::LeadingPosition);
    setBody(input_);
    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    addAction(QStringLiteral("Entschlüsseln"), QDialog::Accepted, ActionStyle::filled);
    connect(input_, &QLineEdit::returnPressed, this, &QDialog::accept);
    input_->setFocus();
}

QCoro::Task<std::optional<QString>> KdbxPasswordDialog::ask(QWidget* parent) {
    auto* dialog = new KdbxPasswordDialog(parent);
    co_return co_await askSecretText(dialog, dialog->input_);
}

}  // namespace lockmere

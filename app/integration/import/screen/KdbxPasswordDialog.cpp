#include "app/integration/import/screen/KdbxPasswordDialog.h"

#include "app/integration/import/screen/ImportGlyphs.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace lockmere {

KdbxPasswordDialog::KdbxPasswordDialog(QWidget* parent) : AppDialog(parent, QStringLiteral("KeePass Passwort")) {
    setObjectName(QStringLiteral("KdbxPasswordDialog"));
    setMessage(QStringLiteral("Gib das Master-Passwort der KeePass-Datei ein, um sie zu entschlüsseln."));
    input_ = new QLineEdit(this);
    input_->setEchoMode(QLineEdit::Password);
    input_->setPlaceholderText(QStringLiteral("Master-Passwort"));
    input_->setAccessibleName(QStringLiteral("Master-Passwort"));
    input_->addAction(glyphIcon(importGlyphs::lock, ThemeColors::of(parent).secondaryText), QLineEdit::LeadingPosition);
    setBody(input_);
    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    addAction(QStringLiteral("Entschlüsseln"), QDialog::Accepted, ActionStyle::filled);
    connect(input_, &QLineEdit::returnPressed, this, &QDialog::accept);
    input_->setFocus();
}

QCoro::Task<std::optional<QString>> KdbxPasswordDialog::ask(QWidget* parent) {
    QPointer<KdbxPasswordDialog> dialog(new KdbxPasswordDialog(parent));
    QCoro::Task<int> opening = openDialog(dialog);
    const int result = co_await std::move(opening);
    std::optional<QString> password;
    if (dialog) {
        if (result == QDialog::Accepted)
            password = dialog->input_->text();
        dialog->input_->clear();
        dialog->deleteLater();
    }
    co_return password;
}

}  // namespace lockmere

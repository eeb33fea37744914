/*
 * Builds a password prompt on AppDialog and runs it as a coroutine. The constructor puts the title
 * into a new row with a lock symbol, then adds the input and the two buttons; ask() creates the
 * dialog and passes it with its input to askSecretText(), whose result it returns. shown_ decides
 * whether the text is readable, and applyVisibility() has to follow each change of it.
 */
#include "app/integration/import/screen/ImportVaultPasswordDialog.h"

#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/SecretPrompt.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lockmere {

ImportVaultPasswordDialog::ImportVaultPasswordDialog(QWidget* parent)
    : AppDialog(parent, QStringLiteral("Tresor entsperren")) {
    setObjectName(QStringLiteral("ImportVaultPasswordDialog"));
    const ThemeColors& colors = ThemeColors::of(parent);
    // The lock symbol in front of the title.
    auto* lock = new QLabel(QString(QChar(icons::lock)), titleLabel()->parentWidget());
    lock->setFont(AppFonts::icon(22));
    lock->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.primary)));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    // Relies on AppDialog keeping the title directly in a QVBoxLayout of the title's parent
    // widget; the cast does not check this.
    auto* surfaceLayout = static_cast<QVBoxLayout*>(titleLabel()->parentWidget()->layout());
    // Taken before the title is removed: afterwards indexOf() would give -1, and insertLayout()
    // would append the heading below everything else.
    const int index = surfaceLayout->indexOf(titleLabel());
    surfaceLayout->removeWidget(titleLabel());
    heading->addWidget(lock);
    heading->addWidget(titleLabel(), 1);
    surfaceLayout->insertLayout(index, heading);

    setMessage(QStringLiteral("Gib das Master-Passwort der Import-Datei ein:"));
    input_ = new QLineEdit(this);
    SecretSelection::protect(input_);
    input_->setPlaceholderText(QStringLiteral("Master-Passwort"));
    input_->setAccessibleName(QStringLiteral("Master-Passwort"));
    input_->addAction(glyphIcon(icons::vpnKey, colors.secondaryText), QLineEdit::LeadingPosition);
    toggle_ = input_->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(toggle_, &QAction::triggered, this, &ImportVaultPasswordDialog::toggleVisibility);
    setBody(input_);
    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    addAction(QStringLiteral("Entsperren"), QDialog::Accepted, ActionStyle::filled);
    connect(input_, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Needed at the start too: a QLineEdit shows its text in the clear by default, and toggle_
    // still has an empty icon.
    applyVisibility();
    input_->setFocus();
}

void ImportVaultPasswordDialog::toggleVisibility() {
    shown_ = !shown_;
    applyVisibility();
}

// Icon and tooltip name what the next click does, not the current state. The colour is read again
// on each call, so a toggle after a theme change uses the new one.
void ImportVaultPasswordDialog::applyVisibility() {
    const QColor color = ThemeColors::of(parentWidget()).secondaryText;
    input_->setEchoMode(shown_ ? QLineEdit::Normal : QLineEdit::Password);
    toggle_->setIcon(glyphIcon(shown_ ? icons::visibilityOff : icons::visibility, color));
    toggle_->setToolTip(shown_ ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"));
}

// The caller cannot tell a failed prompt from a cancelled one, as both give none;
// KdbxPasswordDialog::ask() lets the exception through instead.
QCoro::Task<std::optional<QString>> ImportVaultPasswordDialog::ask(QWidget* parent) {
    auto* dialog = new ImportVaultPasswordDialog(parent);
    try {
        co_return co_await askSecretText(dialog, dialog->input_);
    } catch (...) {
        co_return std::nullopt;  // a dialog that cannot be shown counts as cancelled
    }
}

}  // namespace lockmere

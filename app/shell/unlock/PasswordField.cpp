/*
 * Builds a password line edit whose echo mode, eye icon and eye texts are switched together by
 * setObscured(). The constructor, the eye action and outside callers go through that one method,
 * so what is shown and what the eye offers stay in step.
 */
#include "app/shell/unlock/PasswordField.h"

#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QStyle>

namespace lockmere {

PasswordField::PasswordField(const QString& label, bool withEyeButton, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(label);
    SecretSelection::protect(this);
    setAccessibleName(label);
    addAction(glyphIcon(icons::lock), QLineEdit::LeadingPosition);
    // No autocorrection or suggestions: keep input methods from learning the password.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    if (withEyeButton) {
        eye_ = addAction(glyphIcon(icons::visibility), QLineEdit::TrailingPosition);
        connect(eye_, &QAction::triggered, this, &PasswordField::toggleObscured);
    }
    // "•" as the obscuring character in every style.
    setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // Has to follow the creation of eye_: this first call also gives the eye its tooltip and text.
    setObscured(true);
}

PasswordField::~PasswordField() { clear(); }

void PasswordField::setObscured(bool obscured) {
    obscured_ = obscured;
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    if (eye_) {
        eye_->setIcon(glyphIcon(obscured ? icons::visibility : icons::visibilityOff));
        const QString tip = obscured ? QStringLiteral("Passwort anzeigen") : QStringLiteral("Passwort verbergen");
        eye_->setToolTip(tip);
        eye_->setText(tip);
    }
}

void PasswordField::setErrorState(bool error) {
    if (property("error").toBool() == error)
        return;
    setProperty("error", error);
    // Qt does not re-evaluate style sheet rules that depend on a property when it changes, so the
    // style is removed and applied again.
    style()->unpolish(this);
    style()->polish(this);
}

}  // namespace lockmere

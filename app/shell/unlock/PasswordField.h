#pragma once

#include <QLineEdit>

class QAction;

namespace lockmere {

// A single-line field for a master password: the label as placeholder, a lock icon in front,
// "•" while obscured, no input-method suggestions, and optionally the eye button that flips
// the obscuring ("Passwort anzeigen" / "Passwort verbergen"). It empties itself before it is
// released, so no typed password stays in it.
class PasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordField(const QString& label, bool withEyeButton = true, QWidget* parent = nullptr);
    ~PasswordField() override;

    bool isObscured() const { return obscured_; }
    void setObscured(bool obscured);
    void toggleObscured() { setObscured(!obscured_); }
    // The eye button; nullptr without one.
    QAction* eyeAction() const { return eye_; }

    // A red border and the message line the screen shows beneath (set by the screen).
    void setErrorState(bool error);

private:
    bool obscured_ = true;
    QAction* eye_ = nullptr;
};

}  // namespace lockmere

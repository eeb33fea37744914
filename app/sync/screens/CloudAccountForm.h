#pragma once

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lockmere {

class ProgressButton;
class SyncService;

// Sign-in and registration at the own cloud, shown by the sync settings screen while the own
// cloud is chosen and not connected. On success it calls `onLoggedIn`. The password here is
// the account's, never the vault's.
class CloudAccountForm : public QWidget {
    Q_OBJECT
public:
    // `generatePassword` fills the password field in registration mode (the dice button; none
    // hides it).
    CloudAccountForm(SyncService* sync, std::function<void()> onLoggedIn, std::function<QString()> generatePassword,
                     QWidget* parent = nullptr);
    ~CloudAccountForm() override;

    bool isLoginMode() const { return loginMode_; }
    bool isBusy() const { return busy_; }
    bool isPasswordObscured() const { return obscurePassword_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    QLineEdit* emailField() const { return email_; }

    QCoro::Task<void> submitCloudAccountForm();
    void switchMode();
    void fillGeneratedPassword();
    void toggleObscured();

private:
    void apply();
    void setError(std::optional<QString> text);

    QPointer<SyncService> sync_;
    std::function<void()> onLoggedIn_;
    std::function<QString()> generatePassword_;
    bool loginMode_ = true;
    bool busy_ = false;
    bool obscurePassword_ = true;
    std::optional<QString> errorText_;

    QLabel* title_;
    QPushButton* modeButton_;
    QLineEdit* email_;
    QLineEdit* password_;
    QAction* eye_;
    QAction* dice_;
    QFrame* errorBox_;
    QLabel* errorLabel_;
    ProgressButton* submit_;
};

}  // namespace lockmere

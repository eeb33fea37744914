#pragma once

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace lockmere {

class BusyButton;
class PasswordStrengthMeter;
class VaultOperations;

// The "Recovery-Code" tab of the forgotten-password screen: resets the master password of
// every vault on this device with the 24-word recovery code. The code is checked before
// anything touches the vaults. The three fields are emptied when the screen goes away.
class RecoveryResetScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecoveryResetScreen(VaultOperations& vaults, QWidget* parent = nullptr);
    ~RecoveryResetScreen() override;

    bool obscurePassword() const { return obscure_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& successMessage() const { return successMessage_; }

    QCoro::Task<void> submitRecoveryReset();

private:
    void buildCodeInput(QVBoxLayout* layout, QWidget* content);
    void buildPasswordInputs(QVBoxLayout* layout, QWidget* content);
    void buildResultLabels(QVBoxLayout* layout, QWidget* content);
    void setObscure(bool obscure);
    void showMessages();

    QPointer<VaultOperations> vaults_;
    QPlainTextEdit* code_;
    QLineEdit* password_;
    QLineEdit* confirm_;
    QAction* eye_;
    PasswordStrengthMeter* meter_;
    QLabel* error_;
    QWidget* successBox_;
    QLabel* success_;
    BusyButton* reset_;
    bool obscure_ = true;
    bool busy_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> successMessage_;
};

}  // namespace lockmere

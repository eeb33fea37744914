#pragma once

#include "app/sync/SyncProvider.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace lockmere {

class BiometricKeyService;
class BusyButton;
class PasswordField;
class PasswordStrengthMeter;
class RecoveryCodeConfirmation;
class RecoveryCodeView;
class SetupRestorePage;
class SyncService;
class ToggleSwitch;
class VaultAccess;

// The first-run screen (route "/setup", and the start gate while no vault exists): master
// password, an optional 24-word recovery code that must be confirmed, optional biometric
// unlock, then the first vault. It never leaves by itself: the new vault unlocks the service
// and the start gate replaces the wizard. The gate is held while the vault is being created,
// so a failed creation comes back to the wizard with its message.
class SetupWizard : public Page {
    Q_OBJECT
public:
    enum class SetupPage { welcome = 0, masterPassword = 1, recoveryCode = 2, biometrics = 3, restore = 4 };
    // What page 2 shows.
    enum class RecoveryView { offer, code, confirmation, done };

    SetupWizard(VaultAccess* vault, BiometricKeyService* biometric, QWidget* parent = nullptr);
    ~SetupWizard() override;

    static constexpr int kMinimumPasswordLength = 12;

    SetupPage page() const { return page_; }
    RecoveryView recoveryView() const;
    bool biometricAvailable() const { return biometricAvailable_; }
    bool biometricChosen() const { return biometricChosen_; }
    bool isCreating() const { return creating_; }
    bool recoveryWanted() const { return recoveryWanted_; }
    const std::optional<QString>& recoveryCode() const { return recoveryCode_; }
    bool recoveryStepDone() const { return recoveryStepDone_; }
    bool codeSaved() const { return codeSaved_; }

    // Widgets, for the tests and the screenshots.
    SetupRestorePage* restorePage() const { return restorePage_; }
    QPushButton* activateRecoveryButton() const { return activate_; }
    QPushButton* skipRecoveryButton() const { return skip_; }
    QPushButton* recoveryBackButton() const { return recoveryBack_; }
    QPushButton* recoveryNextButton() const { return recoveryNext_; }
    QCheckBox* codeSavedBox() const { return codeSavedBox_; }
    RecoveryCodeView* codeView() const { return codeView_; }
    RecoveryCodeConfirmation* confirmation() const { return confirmationView_; }

    // Checks the two fields of page 1 and shows their messages; true when both pass.
    bool validatePasswordForm();
    void activateRecovery();
    QCoro::Task<void> skipRecovery();
    // Both dialogs answered yes.
    QCoro::Task<bool> confirmSkipRecovery();
    void proceedAfterRecovery();
    QCoro::Task<void> toggleBiometricChoice(bool on);
    QCoro::Task<void> finishSetup();

    // Offers "Tresor aus Cloud wiederherstellen" on the welcome page and the restore page, which
    // restores through `sync`; `connectDrive` starts a drive's sign-in from its row.
    void enableRestore(SyncService* sync, std::function<void(SyncProvider)> connectDrive = {});
    void showRestorePage() { showPage(SetupPage::restore); }

    // The snackbar shown when the recovery slot could not be written into the new vault.
    static QString recoveryFailedText();

private:
    void showPage(SetupPage page);
    void rebuildRecoveryPage();
    void updateBusyState();
    void onPasswordChanged();
    QCoro::Task<void> probeBiometricForSetup();
    QWidget* buildWelcomePage();
    QWidget* buildPasswordPage();
    QWidget* buildBiometricPage();
    QWidget* buildRecoveryOffer();
    QWidget* buildRecoveryCodeView();
    QWidget* buildRecoveryDone();

    QPointer<VaultAccess> vault_;
    BiometricKeyService* biometric_;

    SetupPage page_ = SetupPage::welcome;
    bool biometricAvailable_ = false;
    bool biometricChosen_ = false;
    bool creating_ = false;
    bool recoveryWanted_ = true;
    std::optional<QString> recoveryCode_;
    bool recoveryStepDone_ = false;
    bool codeSaved_ = false;

    QStackedWidget* pages_;
    QWidget* recoveryHost_;
    QWidget* recoveryContent_ = nullptr;
    QPushButton* createNew_ = nullptr;
    QPushButton* restoreFromCloud_ = nullptr;
    SetupRestorePage* restorePage_ = nullptr;
    PasswordField* password_ = nullptr;
    PasswordField* confirmation_ = nullptr;
    PasswordStrengthMeter* meter_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QLabel* confirmationError_ = nullptr;
    QPushButton* passwordBack_ = nullptr;
    QPushButton* passwordNext_ = nullptr;
    QPushButton* activate_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* recoveryBack_ = nullptr;
    QPushButton* recoveryNext_ = nullptr;
    QCheckBox* codeSavedBox_ = nullptr;
    RecoveryCodeView* codeView_ = nullptr;
    RecoveryCodeConfirmation* confirmationView_ = nullptr;
    ToggleSwitch* biometricSwitch_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QPushButton* biometricBack_ = nullptr;
    BusyButton* createVault_ = nullptr;
    BusyButton* doneNext_ = nullptr;
};

}  // namespace lockmere

#pragma once

#include "app/platform/time/Timers.h"
#include "app/shell/unlock/VaultAccess.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace lockmere {

class AccessHeader;
class BiometricKeyService;
class BusyButton;
class PasswordField;
class UnlockLockout;

// Stands between a locked vault and the home screen (route "/unlock", and the start gate while
// the vault is locked): the master password with an escalating lockout after failed attempts
// that survives restarts, and biometric unlock (button, automatic start once the window is
// visible, key refresh after a password unlock). It never navigates to the home screen: a
// successful unlock changes the vault state and the start gate replaces the screen.
class UnlockScreen : public Page {
    Q_OBJECT
public:
    // `timers` runs the lockout's countdown and steps the emblem's pulse.
    UnlockScreen(VaultAccess* vault, BiometricKeyService* biometric, QWidget* parent = nullptr,
                 Timers& timers = Timers::system());
    ~UnlockScreen() override;

    bool isBusy() const { return busy_; }
    std::optional<QString> errorMessage() const { return errorMessage_; }
    bool biometricEnabled() const { return biometricEnabled_; }
    int backgroundKeyFailures() const { return backgroundKeyFailures_; }
    std::optional<QString> backgroundKeyWarning() const { return backgroundKeyWarning_; }
    UnlockLockout& lockout() const { return *lockout_; }
    bool isPrepared() const { return prepared_; }
    bool isShaking() const;

    // The red line: the lockout line or the error message.

    void submitUnlockPassword();
    QCoro::Task<void> attemptPasswordUnlock(QString password);
    QCoro::Task<void> unlockWithBiometrics();
    QCoro::Task<void> unlockWithBiometricKeys(VaultAccess::KeyMap keys);
    QCoro::Task<void> unlockWithLegacyBiometricKey(SecureBytes key);
    QCoro::Task<void> checkBiometricAndAutoStart();
    void openForgotPassword();

    static QString lockoutText(int seconds);
    // Tests lengthen the shake so that a loaded machine cannot end it before it is looked at.
    void setShakeDurationForTesting(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildBiometricBanner();
    void addButtons(QVBoxLayout* layout);
    void setUpShake();
    using StoredKeyOpening = std::function<QCoro::Task<void>(VaultAccess&)>;
    // Busy state, message and shake around one opening with a stored key.
    QCoro::Task<void> openWithStoredKey(StoredKeyOpening opening);
    QCoro::Task<void> prepareUnlockScreen();
    void startBackgroundKeyRefresh();
    void startShake();
    void applyShake(double t);
    void updateHeader();
    void updateView();
    void focusPassword();
    bool windowIsVisible() const;
    void startPendingAutoStart();

    QPointer<VaultAccess> vault_;
    BiometricKeyService* biometric_;
    std::shared_ptr<UnlockLockout> lockout_;

    bool busy_ = false;
    std::optional<QString> errorMessage_;
    bool biometricEnabled_ = false;
    int backgroundKeyFailures_ = 0;
    std::optional<QString> backgroundKeyWarning_;
    bool prepared_ = false;
    bool autoStartPending_ = false;
    bool wasLockedOut_ = false;

    QWidget* column_;
    AccessHeader* header_;
    PasswordField* password_;
    QLabel* message_;
    QWidget* banner_;
    QLabel* bannerText_;
    BusyButton* unlock_;
    QPushButton* biometricButton_;
    QPushButton* forgot_;
    QVariantAnimation* shake_;
};

}  // namespace lockmere

#pragma once

#include "app/ui/navigation/Page.h"

#include <functional>

class QStackedWidget;
class QTabBar;

namespace lockmere {

class RecoveryResetScreen;
class VaultOperations;

// "Passwort vergessen?": three ways out, one per tab: the reset with the recovery code, the
// emergency recovery through trusted contacts and the request to delete the cloud vault. It
// does not navigate by itself; the back action returns to the unlock screen.
class ForgotPasswordScreen : public Page {
    Q_OBJECT
public:
    // The pages of the second and third tab; until those screens exist, each tab says what it
    // will offer.
    struct OtherTabs {
        std::function<QWidget*()> emergencyRecovery;
        std::function<QWidget*()> cloudResetRequest;
    };

    ForgotPasswordScreen(VaultOperations& vaults, OtherTabs tabs = {}, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return tabs_; }
    QStackedWidget* tabView() const { return stack_; }
    RecoveryResetScreen* recoveryReset() const { return recovery_; }

private:
    QTabBar* tabs_;
    QStackedWidget* stack_;
    RecoveryResetScreen* recovery_;
};

// The emergency and cloud-deletion tabs as this build has them.
QWidget* emergencyRecoveryPlaceholder();
QWidget* cloudResetRequestPlaceholder();

}  // namespace lockmere

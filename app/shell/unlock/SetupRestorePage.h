#pragma once

#include "app/sync/SyncProvider.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <map>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace lockmere {

class BiometricKeyService;
class CloudAccountForm;
class PasswordField;
class ProgressButton;
class SyncService;
class VaultAccess;

// Page 4 of the setup wizard: on a device without a vault, connect to a sync provider, download
// every vault kept there, reload the registry, unlock with the master password and offer
// biometric unlock. The wizard holds the start gate from the download to the end of the offer,
// so the page stays on screen while the vault service passes through loading and locked.
class SetupRestorePage : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> biometricAvailable;
        // "Zurück": back to the welcome page.
        std::function<void()> back;
        // A tap on a drive row that is not connected; none: the drive's sign-in in the browser.
        std::function<void(SyncProvider)> connectDrive;
    };

    SetupRestorePage(VaultAccess* vault, BiometricKeyService* biometric, SyncService* sync, Hooks hooks,
                     QWidget* parent = nullptr);
    ~SetupRestorePage() override;

    bool isRestoring() const { return restoring_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void clearError();

    QFrame* row(SyncProvider provider) const;
    bool isRowConnected(SyncProvider provider) const;
    // The own cloud's sign-in, shown on the page once its row is tapped.
    CloudAccountForm* cloudForm() const { return cloudForm_; }

    QCoro::Task<void> restoreFromCloud();
    // The text of the biometric offer after `count` restored vaults.
    static QString biometricOfferText(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPasswordSection();
    QWidget* buildWaitingSection();
    void refresh();
    void tapRow(SyncProvider provider);
    QCoro::Task<bool> askForBiometrics(int count);
    QCoro::Task<void> offerBiometrics(int count);

    QPointer<VaultAccess> vault_;
    BiometricKeyService* biometric_;
    QPointer<SyncService> sync_;
    Hooks hooks_;
    bool restoring_ = false;
    std::optional<QString> errorMessage_;

    std::map<SyncProvider, QFrame*> rows_;
    std::map<SyncProvider, QLabel*> rowEnds_;
    QWidget* passwordSection_;
    PasswordField* password_;
    ProgressButton* restore_;
    QFrame* errorBox_;
    QLabel* errorLabel_;
    QWidget* waiting_;
    QPushButton* cancelLogin_;
    CloudAccountForm* cloudForm_ = nullptr;
    QPushButton* back_;
};

}  // namespace lockmere

#pragma once

#include "app/core/model/Json.h"
#include "app/core/vault/ports/VaultPort.h"
#include "app/sharing/emergency/EmergencyExceptions.h"
#include "app/sharing/emergency/EmergencySession.h"
#include "app/ui/navigation/Page.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace lockmere {

class EmergencyApiClient;
class SharingVault;

// "Emergency Contacts": sets up the emergency key, the recovery wait time, and adds and
// removes the contacts who hold sealed threshold shares of the vault keys. The screen owns one
// emergency client for its lifetime (closed, with its requests in flight, when the screen
// goes), takes the bearer token of the own-cloud session and asks for the master password for
// every action that needs it. Actions run side by side; each checks after every wait that the
// screen is still there, and the decrypted key pair and vault keys never outlive one action.
class EmergencyContactsScreen : public Page {
    Q_OBJECT
public:
    EmergencyContactsScreen(EmergencySessionToken token, SharingVault* vault, EmergencyClientFactory clients = {},
                            QWidget* parent = nullptr);
    ~EmergencyContactsScreen() override;

    const QList<Json>& contacts() const { return contacts_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    int waitHours() const { return waitHours_; }
    const std::optional<QString>& publicKey() const { return publicKey_; }
    QWidget* errorView() const { return errorView_; }
    QWidget* listView() const { return listView_; }

    QCoro::Task<void> _loadEmergency();
    QCoro::Task<void> _setupEmergencyKey();
    QCoro::Task<void> _addContact();
    QCoro::Task<void> _removeContact(QString id);
    QCoro::Task<void> _editWaitHours();

private:
    QCoro::Task<void> _handleKeypairError(EmergencyKeypairError kind, QString message, QString masterPassword,
                                          QString token);
    std::optional<QString> _emergencySessionToken() const;
    void _showEmergencyError(std::exception_ptr failure, const char* operation);
    void rebuild();
    void start(QCoro::Task<void> action, const char* name);

    EmergencySessionToken token_;
    VaultRef<SharingVault> vault_;
    std::shared_ptr<EmergencyApiClient> client_;

    QList<Json> contacts_;
    bool loading_ = true;
    std::optional<QString> error_;
    int waitHours_ = 48;
    std::optional<QString> publicKey_;

    QStackedWidget* stack_;
    QWidget* spinner_;
    QWidget* errorView_;
    QLabel* errorLabel_;
    QWidget* listView_;
    QVBoxLayout* listLayout_;
};

}  // namespace lockmere

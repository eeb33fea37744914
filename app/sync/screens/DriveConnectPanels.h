#pragma once

#include "app/sync/SyncProvider.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace lockmere {

class OAuthConnectionFlow;
class ProgressButton;
class SyncService;

// A chosen drive that is not connected: what signing in does, the last error, and the button
// that starts the login in the browser. While this drive's login is pending the button waits and
// "Abbrechen" gives the login up; a pending login of another drive does not hold the button
// (starting this one ends that one).
class OAuthConnectPanel : public QFrame {
    Q_OBJECT
public:
    OAuthConnectPanel(SyncService* sync, SyncProvider provider, QWidget* parent = nullptr);

    SyncProvider provider() const { return provider_; }
    // Follows the sync service: its error text and whether a login is pending.
    void refresh();

    QLabel* titleLabel() const { return title_; }
    QFrame* errorBox() const { return errorBox_; }
    QLabel* errorLabel() const { return errorLabel_; }
    ProgressButton* connectButton() const { return button_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* cancelButton() const { return cancel_; }
    OAuthConnectionFlow* flow() const { return flow_; }

private:
    QPointer<SyncService> sync_;
    SyncProvider provider_;
    OAuthConnectionFlow* flow_;
    QLabel* title_;
    QFrame* errorBox_;
    QLabel* errorLabel_;
    ProgressButton* button_;
    QLabel* hint_;
    QPushButton* cancel_;
};

// A connected drive: "Mit <name> verbunden", where the vault lies, and "Trennen".
class CloudDriveCard : public QFrame {
    Q_OBJECT
public:
    explicit CloudDriveCard(SyncProvider provider, QWidget* parent = nullptr);

    SyncProvider provider() const { return provider_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* disconnectButton() const { return disconnect_; }

    // "OneDrive", "Google Drive", "Dropbox".
    static QString nameOf(SyncProvider provider);

signals:
    void disconnectRequested();

private:
    SyncProvider provider_;
    QLabel* title_;
    QPushButton* disconnect_;
};

}  // namespace lockmere

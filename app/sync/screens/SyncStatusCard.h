#pragma once

#include <QDateTime>
#include <QFrame>
#include <QStringList>

#include <optional>

class QLabel;

namespace lockmere {

class ProgressButton;

// "STATUS": the last failure, "Noch nicht synchronisiert" or the time of the last sync, what the
// last runs did to each vault, and, while a provider other than `local` is connected, the button
// of the manual sync.
class SyncStatusCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        std::optional<QString> lastError;
        std::optional<QDateTime> lastSync;
        bool showSyncButton = false;
        bool syncing = false;
        // The first vault whose last run failed or was skipped ("„<name>“: <text>"): the status
        // is then an error, never the green time of the last sync.
        std::optional<QString> vaultFailure;
        // One line per vault of the last runs, when there is more than one vault.
        QStringList vaultLines;
    };

    explicit SyncStatusCard(QWidget* parent = nullptr);

    void setState(const State& state);
    // The status line's text for `state`.
    static QString statusText(const State& state);

    QLabel* statusLabel() const { return status_; }
    QLabel* statusIcon() const { return icon_; }
    // The vaults' lines (hidden without them).
    QLabel* vaultsLabel() const { return vaults_; }
    ProgressButton* syncButton() const { return button_; }

signals:
    void syncRequested();

private:
    QLabel* icon_;
    QLabel* status_;
    QLabel* vaults_;
    ProgressButton* button_;
};

}  // namespace lockmere

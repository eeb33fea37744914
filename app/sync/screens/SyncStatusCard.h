#pragma once

#include <QDateTime>
#include <QFrame>

#include <optional>

class QLabel;

namespace lockmere {

class ProgressButton;

// "STATUS": the last failure, "Noch nicht synchronisiert" or the time of the last sync, and,
// while a provider other than `local` is connected, the button of the manual sync.
class SyncStatusCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        std::optional<QString> lastError;
        std::optional<QDateTime> lastSync;
        bool showSyncButton = false;
        bool syncing = false;
    };

    explicit SyncStatusCard(QWidget* parent = nullptr);

    void setState(const State& state);
    // The status line's text for `state`.
    static QString statusText(const State& state);

    QLabel* statusLabel() const { return status_; }
    QLabel* statusIcon() const { return icon_; }
    ProgressButton* syncButton() const { return button_; }

signals:
    void syncRequested();

private:
    QLabel* icon_;
    QLabel* status_;
    ProgressButton* button_;
};

}  // namespace lockmere

#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace lockmere {

class SyncService;

// The banner of the home screen (outside the sync screen) while the sync needs the user at the
// account: the session ended and a new sign-in is needed, or another own-cloud account signed in
// and the vaults here wait for the user's answer. One banner, hidden while neither holds; its
// button leads to the sync screen.
class SyncAccountBanner : public QFrame {
    Q_OBJECT
public:
    enum class Need { none, signIn, accountAnswer };

    explicit SyncAccountBanner(SyncService* sync, QWidget* parent = nullptr);

    static Need needOf(const SyncService& sync);
    Need need() const { return need_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* actionButton() const { return action_; }

signals:
    // The user wants to sign in again or answer: the sync screen should open.
    void openSyncRequested();

private:
    void refresh();

    QPointer<SyncService> sync_;
    Need need_ = Need::none;
    QLabel* title_;
    QLabel* message_;
    QPushButton* action_;
};

}  // namespace lockmere

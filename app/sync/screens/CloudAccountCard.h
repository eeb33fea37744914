#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace lockmere {

// The own cloud, connected: "Verbunden", the account's e-mail (or "Verbunden" again when none is
// known) and "Abmelden".
class CloudAccountCard : public QFrame {
    Q_OBJECT
public:
    explicit CloudAccountCard(QWidget* parent = nullptr);

    void setEmail(const QString& email);
    QLabel* statusLabel() const { return status_; }
    QLabel* emailLabel() const { return email_; }
    QPushButton* logoutButton() const { return logout_; }

signals:
    void logoutRequested();

private:
    QLabel* status_;
    QLabel* email_;
    QPushButton* logout_;
};

}  // namespace lockmere

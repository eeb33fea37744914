#pragma once

#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;

namespace lockmere {

class PinnedHttpClient;
class ProgressButton;

// "Tresor loeschen", the third way out of the forgotten-password screen: asks the backend by
// e-mail to delete the cloud account when neither the master password nor the recovery code is
// known. The confirmation link, the 7-day grace period and the deletion are the backend's; the
// program sends one request and shows what came back.
class CloudResetRequestScreen : public QWidget {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<PinnedHttpClient>()>;

    // `makeClient` none: a pinned client for the backend host.
    explicit CloudResetRequestScreen(ClientFactory makeClient = {}, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    const std::optional<QString>& infoText() const { return infoText_; }
    QLineEdit* emailField() const { return email_; }

    QCoro::Task<void> requestCloudDeletion();

private:
    void apply();
    bool isShownHere() const;

    ClientFactory makeClient_;
    bool busy_ = false;
    std::optional<QString> errorText_;
    std::optional<QString> infoText_;
    QLineEdit* email_;
    QLabel* error_;
    QFrame* infoBox_;
    QLabel* info_;
    ProgressButton* button_;
};

}  // namespace lockmere

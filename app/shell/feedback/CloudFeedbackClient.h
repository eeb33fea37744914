#pragma once

#include "app/shell/feedback/FeedbackClient.h"

#include <QPointer>

namespace lockmere {

class SyncAccount;

// The feedback screen's view of the sync account's own-cloud client. The client's sign-in
// state is read as it is; its connect and feedback requests are used as soon as the client
// offers them, and until then the client behaves as one that was never signed in.
class CloudFeedbackClient final : public FeedbackClient {
public:
    explicit CloudFeedbackClient(SyncAccount* account);

    bool isSignedIn() const override;
    QCoro::Task<void> connect() override;
    QCoro::Task<void> postFeedback(QString appVersion, QString deviceInfo, QString text, QString type) override;

private:
    QPointer<SyncAccount> account_;
};

}  // namespace lockmere

#pragma once

#include <QString>

#include <qcorotask.h>

namespace lockmere {

// What the feedback screen uses of the own cloud's client: its sign-in and the feedback request.
class FeedbackClient {
public:
    virtual ~FeedbackClient() = default;

    // Connected and holding an access token.
    virtual bool isSignedIn() const = 0;
    // Restores the sign-in from protected storage; fails with `TandrelCloudException`.
    virtual QCoro::Task<void> connect() = 0;
    // Sends the feedback; fails with `TandrelCloudException` when the server refuses it.
    virtual QCoro::Task<void> postFeedback(QString appVersion, QString deviceInfo, QString text, QString type) = 0;
};

// The client of a program that has no own-cloud sign-in: nothing is stored, so `connect` fails
// as it does for a user who never signed in, and nothing is ever sent.
class SignedOutFeedbackClient final : public FeedbackClient {
public:
    bool isSignedIn() const override { return false; }
    QCoro::Task<void> connect() override;
    QCoro::Task<void> postFeedback(QString appVersion, QString deviceInfo, QString text, QString type) override;
};

}  // namespace lockmere

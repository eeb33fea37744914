/*
 * Forwards the feedback screen's requests to the sync account's cloud client. What that client can
 * do is decided at compile time: the concepts test for `connect` and `postFeedback`, and the
 * helpers fall back to `SignedOutFeedbackClient` for a missing one. Without an account, both
 * requests fail with the same errors as that fallback.
 */
#include "app/shell/feedback/CloudFeedbackClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/sync/CloudFailures.h"
#include "app/sync/SyncAccount.h"

#include <concepts>

namespace lockmere {

namespace {

template <typename C>
concept CanConnect = requires(C& c) {
    c.connect();
};

template <typename C>
concept CanPostFeedback = requires(C& c, QString text) {
    c.postFeedback(text, text, text, text);
};

// This has to be a template: only then is the branch not taken left uninstantiated, so a client
// without `connect` still compiles. The reference stays in the coroutine frame, so the client must
// live until the task ends.
template <typename C>
QCoro::Task<void> connectClient(C& client) {
    if constexpr (CanConnect<C>) {
        co_await client.connect();
    } else {
        SignedOutFeedbackClient signedOut;
        co_await signedOut.connect();
    }
}

template <typename C>
QCoro::Task<void> post(C& client, QString appVersion, QString deviceInfo, QString text, QString type) {
    if constexpr (CanPostFeedback<C>) {
        co_await client.postFeedback(std::move(appVersion), std::move(deviceInfo), std::move(text), std::move(type));
    } else {
        SignedOutFeedbackClient signedOut;
        co_await signedOut.postFeedback(std::move(appVersion), std::move(deviceInfo), std::move(text), std::move(type));
    }
}

}  // namespace

CloudFeedbackClient::CloudFeedbackClient(SyncAccount* account) : account_(account) {}

// `account_` is a `QPointer` and turns null when the account is destroyed, which then counts as
// signed out.
bool CloudFeedbackClient::isSignedIn() const { return account_ && account_->cloudClient().isSignedIn(); }

QCoro::Task<void> CloudFeedbackClient::connect() {
    if (!account_)
        throw cloudSignInFirstError();
    co_await connectClient(account_->cloudClient());
}

QCoro::Task<void> CloudFeedbackClient::postFeedback(QString appVersion, QString deviceInfo, QString text,
                                                    QString type) {
    if (!account_)
        throw cloudSignedOutError();
    co_await post(account_->cloudClient(), std::move(appVersion), std::move(deviceInfo), std::move(text),
                  std::move(type));
}

}  // namespace lockmere

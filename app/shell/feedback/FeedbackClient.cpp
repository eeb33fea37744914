/*
 * Makes both requests fail with the matching sign-in error, without contacting anything.
 */
#include "app/shell/feedback/FeedbackClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/sync/CloudFailures.h"

namespace lockmere {

QCoro::Task<void> SignedOutFeedbackClient::connect() {
    throw cloudSignInFirstError();
    // Never reached, but it makes this a coroutine, so the error surfaces at `co_await` instead of
    // at the call.
    co_return;
}

QCoro::Task<void> SignedOutFeedbackClient::postFeedback(QString, QString, QString, QString) {
    throw cloudSignedOutError();
    co_return;
}

}  // namespace lockmere

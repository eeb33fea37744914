/*
 * Keeps the last failure, the failure count and a single timer in step. Reporting a failure stops
 * the old retry and arms a new one for the retried kinds; clearing resets all three. Both emit
 * changed() last, so that listeners read a finished state.
 */
#include "app/sync/screens/SyncErrorState.h"

#include <algorithm>

namespace lockmere {

SyncErrorState::SyncErrorState(Timers& timers, std::function<void()> retry, QObject* parent)
    : QObject(parent), retry_(std::move(retry)), retryTimer_(timers.create([this] {
          // The wait is forgotten before the callback runs, since the callback may lead to a new
          // wait being set.
          armedWait_.reset();
          if (retry_)
              retry_();
      })) {}

SyncErrorState::~SyncErrorState() = default;

std::chrono::seconds SyncErrorState::retryWait(int failedAttempts) {
    // A count of 3 gives exponent 2 and so 4 s; 0 and 1 both give 1 s.
    const int exponent = std::clamp(failedAttempts - 1, 0, 8);
    return std::chrono::seconds(1 << exponent);
}

std::optional<std::chrono::seconds> SyncErrorState::armedWait() const {
    return isRetryArmed() ? armedWait_ : std::nullopt;
}

void SyncErrorState::reportSyncFailure(QString message, SyncErrorKind kind) {
    message_ = std::move(message);
    kind_ = kind;
    if (kind != SyncErrorKind::applyFailed)
        failedAttempts_ = std::clamp(failedAttempts_ + 1, 0, kMaxCountedFailures);
    cancelRetry();
    if (isRetried(kind)) {
        armedWait_ = retryWait(failedAttempts_);
        retryTimer_->start(*armedWait_);
    }
    emit changed();
}

void SyncErrorState::clearSyncError() {
    cancelRetry();
    if (!message_ && failedAttempts_ == 0)
        return;
    message_.reset();
    kind_ = SyncErrorKind::unknown;
    failedAttempts_ = 0;
    emit changed();
}

void SyncErrorState::cancelRetry() {
    retryTimer_->stop();
    armedWait_.reset();
}

}  // namespace lockmere

#pragma once

#include "app/platform/time/Timers.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

// Kinds of a failed manual sync on the sync settings screen, in this order.
enum class SyncErrorKind {
    network,      // the server could not be reached (socket or HTTP client error)
    timeout,      // the sync did not finish within its limit
    applyFailed,  // the newer server copy was downloaded but could not be applied here
    unknown,      // anything else
};

// The sync settings screen's failure state: the message and kind of the last failure, the
// failures in a row that count for the wait, and the armed automatic retry. Network and
// time-out failures are retried after 1, 2, 4, 8 and then 16 s for every further failure in a
// row. It lives and dies with the screen, so a retry never outlives it.
class SyncErrorState : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCountedFailures = 5;

    // `retry` runs when the armed retry fires (on `timers`).
    SyncErrorState(Timers& timers, std::function<void()> retry, QObject* parent = nullptr);
    ~SyncErrorState() override;

    const std::optional<QString>& errorMessage() const { return message_; }
    SyncErrorKind errorKind() const { return kind_; }
    int failedAttempts() const { return failedAttempts_; }
    bool isRetryArmed() const { return retryTimer_ && retryTimer_->isActive(); }
    // The wait of the armed retry.
    std::optional<std::chrono::seconds> armedWait() const;

    // Records a failure and arms the retry for network and time-out failures. An `applyFailed`
    // failure replaces message and kind, leaves the count and cancels an armed retry.
    void reportSyncFailure(QString message, SyncErrorKind kind);
    // Forgets the failure and stops an armed retry.
    void clearSyncError();
    void cancelRetry();

    // Wait before the automatic retry after `failedAttempts` failures in a row (2^(n-1) s, the
    // exponent clamped to 0..8).
    static std::chrono::seconds retryWait(int failedAttempts);
    static bool isRetried(SyncErrorKind kind) {
        return kind == SyncErrorKind::network || kind == SyncErrorKind::timeout;
    }

signals:
    void changed();

private:
    std::function<void()> retry_;
    std::optional<QString> message_;
    SyncErrorKind kind_ = SyncErrorKind::unknown;
    int failedAttempts_ = 0;
    // One timer for every retry: the retry it runs may arm the next, which restarts it.
    std::unique_ptr<Timer> retryTimer_;
    std::optional<std::chrono::seconds> armedWait_;
};

}  // namespace lockmere

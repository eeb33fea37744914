#pragma once

#include "app/platform/time/Timers.h"

#include <QObject>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

// The failed password attempts of the unlock screen and the escalating lockout after them:
// from the 5th consecutive failure on, 30 s × 2^(n − 5), at most 30720 s. Both values live in
// protected storage so that a lockout survives a restart:
//
//   unlock_failed_attempts  the count as a decimal text
//   unlock_lockout_until    the end of the running lockout, ISO-8601 local time
//
// Not a widget: an attempt that ends after its screen went away is still counted and saved.
// Storage errors are ignored (the lockout then lives only in memory for this run). The
// remaining time is counted down by a 1 s ticker in whole seconds, taken from the given timers.
class UnlockLockout : public QObject {
    Q_OBJECT
public:
    static constexpr int kFreeAttempts = 4;

    static QString failedAttemptsKey() { return QStringLiteral("unlock_failed_attempts"); }
    static QString lockoutUntilKey() { return QStringLiteral("unlock_lockout_until"); }

    explicit UnlockLockout(QObject* parent = nullptr, Timers& timers = Timers::system());
    ~UnlockLockout() override;

    // Lockout length in milliseconds after the n-th consecutive failure (n ≥ 5).
    static qint64 lockoutDurationMs(int failures);

    int failedAttempts() const { return failedAttempts_; }
    std::optional<qint64> lockoutUntilMs() const { return lockoutUntilMs_; }
    // A lockout runs exactly while this is set: the whole seconds left.
    std::optional<int> remainingSeconds() const { return remainingSeconds_; }
    bool isLockedOut() const { return remainingSeconds_.has_value(); }

    // Restores the stored count and, when its end lies ahead, the running lockout. A stored
    // count that is 0 or not a number restores nothing; a past or unreadable end is deleted.
    QCoro::Task<void> load();

    // One more failure: saved at once; from the 5th on a new, longer lockout starts.
    void recordFailure();
    // A password unlock succeeded: count 0, both keys deleted.
    QCoro::Task<void> recordSuccess();

signals:
    void changed();

private:
    void startLockout();
    void startCountdown(qint64 durationMs);
    void tick();
    void save();

    int failedAttempts_ = 0;
    std::optional<qint64> lockoutUntilMs_;
    std::optional<int> remainingSeconds_;
    std::unique_ptr<Timer> ticker_;
};

}  // namespace lockmere

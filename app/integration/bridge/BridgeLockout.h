#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The lockout of password unlocks through the bridge, apart from the unlock screen's: from the
// 5th failure in a row on, each failure blocks further attempts for 30 s × 2^(n div 5 − 1), at
// most 24 h. The count and the end of the running lockout live in protected storage, so that a
// restart does not reset them:
//
//   bridge_bf_failed_attempts  the count as a decimal text
//   bridge_bf_lockout_until    the lockout's end, ISO-8601 local time with milliseconds
//
// Store errors are ignored; the values in memory hold for the running program.
class BridgeLockout {
public:
    static QString failedAttemptsKey() { return QStringLiteral("bridge_bf_failed_attempts"); }
    static QString lockoutUntilKey() { return QStringLiteral("bridge_bf_lockout_until"); }

    static constexpr qint64 kBaseLockoutMs = 30'000;
    // Doubling stops here: a large count can neither overflow nor lock the bridge for ever.
    static constexpr qint64 kMaxLockoutMs = 24LL * 60 * 60 * 1000;

    // The lockout that the n-th failure in a row starts; 0 below the 5th.
    static qint64 lockoutDurationMs(qint64 failures);
    // "attemptsLeft" after the n-th failure: 5 − (n mod 5), and 0 when that is 5.
    static int attemptsLeft(qint64 failures);

    qint64 failedAttempts() const { return failedAttempts_; }
    std::optional<qint64> lockoutUntilMs() const { return lockoutUntilMs_; }
    // The whole seconds left (rounded down) while a lockout is in force at `nowMs`.
    std::optional<qint64> secondsLeft(qint64 nowMs) const;

    // Restores the stored count and, when its end lies ahead, the running lockout (an end more
    // than 24 h ahead is cut to 24 h). A count that is 0 or not a number restores nothing; a
    // past or unreadable end is deleted.
    QCoro::Task<void> load();
    // One more failure at `nowMs`: from the 5th on a lockout starts; both values are saved.
    QCoro::Task<void> recordFailure(qint64 nowMs);
    // A password unlock succeeded: count 0, no lockout, both keys deleted.
    QCoro::Task<void> recordSuccess();

    // The success envelope's data for an attempt refused during a lockout.
    static Json lockedOutData(qint64 secondsLeft);

private:
    qint64 failedAttempts_ = 0;
    std::optional<qint64> lockoutUntilMs_;
};

}  // namespace lockmere

/*
 * Counts failed password unlocks and derives from the count how long further attempts are blocked.
 * The members decide during the run, while protected storage carries them over a restart: load
 * reads them back, and recordFailure and recordSuccess change the members first and then save.
 * Storage errors are logged and swallowed in the helpers, so they never reach the caller. Times
 * are passed in or read as milliseconds since the epoch.
 */
#include "app/integration/bridge/BridgeLockout.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/time/Clock.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <limits>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcLockout, "lockmere.bridge")

QCoro::Task<std::optional<QString>> readIgnoringErrors(QString key) {
    try {
        std::optional<QString> value = co_await Platform::protectedStore().read(std::move(key));
        co_return value;
    } catch (const std::exception& e) {
        logFailure(lcLockout(), QStringLiteral("[BrowserBridge] reading the lockout state"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> writeIgnoringErrors(QString key, QString value) {
    try {
        co_await Platform::protectedStore().write(std::move(key), std::move(value));
    } catch (const std::exception& e) {
        logFailure(lcLockout(), QStringLiteral("[BrowserBridge] saving the lockout state"), e);
    }
}

QCoro::Task<void> removeIgnoringErrors(QString key) {
    try {
        co_await Platform::protectedStore().remove(std::move(key));
    } catch (const std::exception& e) {
        logFailure(lcLockout(), QStringLiteral("[BrowserBridge] deleting the lockout state"), e);
    }
}

// The text is local time without an offset, and load parses it as local time again.
QString isoLocal(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs); }

}  // namespace

// Integer division makes steps of five: failures 5 to 9 give 30 s each, 10 to 14 give 60 s, and 60
// gives 30 s × 2^11, about 17 hours. From 65 on the cap applies.
qint64 BridgeLockout::lockoutDurationMs(qint64 failures) {
    if (failures < 5)
        return 0;
    const qint64 doublings = failures / 5 - 1;
    // 30 s × 2^12 already passes 24 h; shifting further would overflow.
    if (doublings >= 12)
        return kMaxLockoutMs;
    return std::min(kBaseLockoutMs << doublings, kMaxLockoutMs);
}

// 7 failures leave 3; 5 and 10 leave 0. A count of 0 also yields 0, so the result makes sense only
// after a failure.
int BridgeLockout::attemptsLeft(qint64 failures) {
    const qint64 rest = failures % 5;
    return rest == 0 ? 0 : static_cast<int>(5 - rest);
}

std::optional<qint64> BridgeLockout::secondsLeft(qint64 nowMs) const {
    if (!lockoutUntilMs_ || nowMs >= *lockoutUntilMs_)
        return std::nullopt;
    // In the last second this is 0 while the lockout still holds, so callers must test whether a
    // value is present, not whether it is above zero.
    return (*lockoutUntilMs_ - nowMs) / 1000;
}

QCoro::Task<void> BridgeLockout::load() {
    const std::optional<QString> count = co_await readIgnoringErrors(failedAttemptsKey());
    if (!count)
        co_return;
    bool ok = false;
    const qint64 parsed = count->toLongLong(&ok);
    // Without a positive count the stored end is not even read.
    if (!ok || parsed <= 0)
        co_return;
    failedAttempts_ = parsed;
    const std::optional<QString> until = co_await readIgnoringErrors(lockoutUntilKey());
    if (!until)
        co_return;
    const QDateTime end = QDateTime::fromString(*until, Qt::ISODateWithMs);
    const qint64 now = Clock::nowMs();
    // The cap also limits the wait when the clock was set back after the end was saved.
    if (end.isValid() && end.toMSecsSinceEpoch() > now)
        lockoutUntilMs_ = std::min(end.toMSecsSinceEpoch(), now + kMaxLockoutMs);
    else
        co_await removeIgnoringErrors(lockoutUntilKey());
}

QCoro::Task<void> BridgeLockout::recordFailure(qint64 nowMs) {
    // Stops at the maximum, since overflowing a signed integer is undefined.
    if (failedAttempts_ < std::numeric_limits<qint64>::max())
        ++failedAttempts_;
    if (const qint64 duration = lockoutDurationMs(failedAttempts_); duration > 0)
        lockoutUntilMs_ = nowMs + duration;
    // Copies: the values may change again while the writes wait.
    const QString count = QString::number(failedAttempts_);
    const std::optional<qint64> until = lockoutUntilMs_;
    // The members are already set, so secondsLeft reports the lockout while this save is pending.
    // The count goes first because load ignores an end that has no count.
    co_await writeIgnoringErrors(failedAttemptsKey(), count);
    if (until)
        co_await writeIgnoringErrors(lockoutUntilKey(), isoLocal(*until));
}

QCoro::Task<void> BridgeLockout::recordSuccess() {
    // Cleared before the first wait, so the lockout ends at once even if the deletions are slow or
    // fail.
    failedAttempts_ = 0;
    lockoutUntilMs_.reset();
    co_await removeIgnoringErrors(failedAttemptsKey());
    co_await removeIgnoringErrors(lockoutUntilKey());
}

Json BridgeLockout::lockedOutData(qint64 secondsLeft) {
    Json data = Json::object();
    data["success"] = false;
    data["error"] = json::toStd(QStringLiteral("Zu viele Fehlversuche. Gesperrt fuer %1 Sekunden.").arg(secondsLeft));
    data["lockedOut"] = true;
    data["retryAfterSeconds"] = secondsLeft;
    return data;
}

}  // namespace lockmere

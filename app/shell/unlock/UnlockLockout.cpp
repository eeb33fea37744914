/*
 * Turns failed password attempts into timed lockouts and mirrors the count and the lockout's end
 * to protected storage. recordFailure() raises the count and either saves it or starts a lockout,
 * which sets the end, saves both values and starts the ticker; tick() then counts down and clears
 * the end. Memory is updated first and storage follows, mostly in detached tasks, so callers read
 * the members while only load() reads the store. load() and the other public steps report through
 * changed(), which a view can use to redraw itself.
 */
#include "app/shell/unlock/UnlockLockout.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/time/Clock.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/shell/ShellLog.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace lockmere {

namespace {

// Every access swallows its errors: an unreadable store must not keep anyone from unlocking.
QCoro::Task<void> writeIgnoringErrors(QString key, QString value) {
    try {
        co_await Platform::protectedStore().write(std::move(key), std::move(value));
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockLockout: write"), e);
    }
}

QCoro::Task<void> removeIgnoringErrors(QString key) {
    try {
        co_await Platform::protectedStore().remove(std::move(key));
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockLockout: delete"), e);
    }
}

QCoro::Task<std::optional<QString>> readIgnoringErrors(QString key) {
    try {
        std::optional<QString> value = co_await Platform::protectedStore().read(std::move(key));
        co_return value;
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockLockout: read"), e);
    }
    // Reached only after a failed read, so a failure looks to load() just like a missing key.
    co_return std::nullopt;
}

QString isoLocal(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs); }

}  // namespace

UnlockLockout::UnlockLockout(QObject* parent, Timers& timers)
    : QObject(parent), ticker_(timers.create([this] { tick(); }, true)) {}

UnlockLockout::~UnlockLockout() { ticker_->stop(); }

qint64 UnlockLockout::lockoutDurationMs(int failures) {
    // The lower bound keeps the shift from going negative, the upper one caps the length. 5
    // failures give k = 0 and 30 s, 7 give k = 2 and 120 s, 15 or more give k = 10 and 30720 s.
    const int k = std::clamp(failures - 5, 0, 10);
    return 30'000LL << k;
}

QCoro::Task<void> UnlockLockout::load() {
    QPointer<UnlockLockout> self(this);
    const std::optional<QString> count = co_await readIgnoringErrors(failedAttemptsKey());
    const std::optional<QString> until = co_await readIgnoringErrors(lockoutUntilKey());
    // The object may have been destroyed during the reads, so no member is touched before this
    // check.
    if (!self || !count)
        co_return;
    bool ok = false;
    const int parsed = count->trimmed().toInt(&ok);
    if (!ok || parsed <= 0)
        co_return;
    failedAttempts_ = parsed;
    if (until) {
        const QDateTime end = QDateTime::fromString(*until, Qt::ISODateWithMs);
        const qint64 now = Clock::nowMs();
        if (end.isValid() && end.toMSecsSinceEpoch() > now) {
            lockoutUntilMs_ = end.toMSecsSinceEpoch();
            startCountdown(*lockoutUntilMs_ - now);
        } else {
            co_await removeIgnoringErrors(lockoutUntilKey());
        }
    }
    if (self)
        emit changed();
}

void UnlockLockout::recordFailure() {
    ++failedAttempts_;
    // The 4th failure is only saved; the 5th is the first above kFreeAttempts and locks for 30 s.
    if (failedAttempts_ > kFreeAttempts)
        startLockout();
    else
        save();
    emit changed();
}

QCoro::Task<void> UnlockLockout::recordSuccess() {
    QPointer<UnlockLockout> self(this);
    failedAttempts_ = 0;
    emit changed();
    co_await removeIgnoringErrors(failedAttemptsKey());
    co_await removeIgnoringErrors(lockoutUntilKey());
}

void UnlockLockout::startLockout() {
    ticker_->stop();
    const qint64 duration = lockoutDurationMs(failedAttempts_);
    // Set before save(), which writes the end only when there is one.
    lockoutUntilMs_ = Clock::nowMs() + duration;
    save();
    startCountdown(duration);
}

void UnlockLockout::startCountdown(qint64 durationMs) {
    // Cut to whole seconds: 90500 ms left gives 90. Less than a second gives 0, which still counts
    // as locked until the first tick.
    remainingSeconds_ = static_cast<int>(durationMs / 1000);
    ticker_->start(std::chrono::seconds(1));
}

void UnlockLockout::tick() {
    const int seconds = remainingSeconds_.value_or(0);
    // From 30, the first 29 ticks count down to 1 and the 30th ends the lockout, so 0 is not shown
    // on the way.
    if (seconds - 1 > 0) {
        remainingSeconds_ = seconds - 1;
    } else {
        // The count stays: the next failure locks again at once.
        remainingSeconds_.reset();
        lockoutUntilMs_.reset();
        ticker_->stop();
        runDetached(removeIgnoringErrors(lockoutUntilKey()), QStringLiteral("UnlockLockout: end"));
    }
    emit changed();
}

void UnlockLockout::save() {
    runDetached(writeIgnoringErrors(failedAttemptsKey(), QString::number(failedAttempts_)),
                QStringLiteral("UnlockLockout: save count"));
    if (lockoutUntilMs_)
        runDetached(writeIgnoringErrors(lockoutUntilKey(), isoLocal(*lockoutUntilMs_)),
                    QStringLiteral("UnlockLockout: save end"));
}

}  // namespace lockmere

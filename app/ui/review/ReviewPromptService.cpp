/*
 * Keeps dates and counts in the preferences and derives from them whether a review request is due.
 * maybePromptReview links the two halves: shouldPromptReview only reads, promptReview writes its
 * count and date and then asks the platform. Stored values that cannot be read raise exceptions in
 * the helpers; those two methods catch and log them, while recordReviewAction lets them through.
 */
#include "app/ui/review/ReviewPromptService.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/time/Clock.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/platform/StoreReview.h"
#include "app/ui/UiLog.h"

#include <QDateTime>
#include <QDebug>

#include <stdexcept>

namespace lockmere {

namespace {

// These keys name data already stored on devices; a changed key would start that value afresh.
const QString kFirstOpenDate = QStringLiteral("review_first_open_date");
const QString kPromptCount = QStringLiteral("review_prompt_count");
const QString kLastPromptDate = QStringLiteral("review_last_prompt_date");
const QString kUserReviewed = QStringLiteral("review_user_reviewed");
const QString kActionsCompleted = QStringLiteral("review_actions_completed");

constexpr qint64 kDayMs = 86'400'000;

// Must write the same format that storedTimeMs parses.
QString nowText() { return Clock::now().toString(Qt::ISODateWithMs); }

// 0 when absent; a stored value that is no integer is an error.
qint64 storedCount(const QString& key) {
    Preferences& prefs = Platform::preferences();
    // Checked separately so that a missing value counts as 0 while one of the wrong type reaches
    // the throw.
    if (!prefs.contains(key))
        return 0;
    if (auto n = prefs.integer(key))
        return *n;
    throw std::runtime_error(("not an integer: " + key).toStdString());
}

// None when absent; a stored text that is no date-time is an error.
std::optional<qint64> storedTimeMs(const QString& key) {
    auto text = Platform::preferences().string(key);
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw std::runtime_error(("not a date-time: " + key).toStdString());
    return time.toMSecsSinceEpoch();
}

}  // namespace

// Part days are dropped: 71 hours give 2, still short of a limit of 3. If the clock was set back
// the result is zero or negative, which also counts as too soon.
qint64 ReviewPromptService::wholeDaysBetween(qint64 fromMs, qint64 toMs) { return (toMs - fromMs) / kDayMs; }

QCoro::Task<void> ReviewPromptService::recordFirstOpen() {
    Preferences& prefs = Platform::preferences();
    // Later starts must not move the date, or the waiting time would begin again.
    if (!prefs.contains(kFirstOpenDate))
        prefs.setValue(kFirstOpenDate, nowText());
    co_return;
}

QCoro::Task<void> ReviewPromptService::recordReviewAction() {
    const qint64 n = storedCount(kActionsCompleted);
    Platform::preferences().setValue(kActionsCompleted, n + 1);
    co_return;
}

QCoro::Task<void> ReviewPromptService::maybePromptReview() {
    // Awaited into a variable: GCC 12 leaks the task of a co_await inside an if condition.
    const bool prompt = co_await shouldPromptReview();
    if (prompt)
        co_await promptReview();
}

QCoro::Task<bool> ReviewPromptService::shouldPromptReview() {
    try {
        const bool available = co_await StoreReview::current().isAvailable();
        if (!available)
            co_return false;
        Preferences& prefs = Platform::preferences();
        if (prefs.boolean(kUserReviewed).value_or(false))
            co_return false;
        // Stored counts of 0, 1 and 2 pass; 3 ends the prompts for good.
        if (storedCount(kPromptCount) >= kMaxPrompts)
            co_return false;
        const qint64 now = Clock::nowMs();
        // A missing date does not block: without a first-open date this check is passed, just as
        // the next one is before the first prompt.
        if (auto firstOpen = storedTimeMs(kFirstOpenDate);
            firstOpen && wholeDaysBetween(*firstOpen, now) < kMinDaysSinceFirstOpen)
            co_return false;
        if (auto lastPrompt = storedTimeMs(kLastPromptDate);
            lastPrompt && wholeDaysBetween(*lastPrompt, now) < kMinDaysBetweenPrompts)
            co_return false;
        // The tenth action meets the limit. promptReview does not reset this count, so later
        // prompts are held back only by the other checks.
        co_return storedCount(kActionsCompleted) >= kMinActions;
    } catch (const std::exception& e) {
        logFailure(lcUi(), QStringLiteral("shouldPromptReview"), e);
        co_return false;
    }
}

QCoro::Task<void> ReviewPromptService::promptReview() {
    try {
        Preferences& prefs = Platform::preferences();
        // Written before the request, so a request that fails still uses up one of the three
        // prompts and starts the 30-day wait.
        prefs.setValue(kPromptCount, storedCount(kPromptCount) + 1);
        prefs.setValue(kLastPromptDate, nowText());
        co_await StoreReview::current().requestReview();
    } catch (const std::exception& e) {
        logFailure(lcUi(), QStringLiteral("promptReview"), e);
    }
}

}  // namespace lockmere

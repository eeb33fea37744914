#pragma once

#include <qcorotask.h>

namespace lockmere {

// Decides when to ask the user, through the platform's store-review interface, to rate the
// program, and keeps the counts for that decision in five preferences. No instance state.
// The action sites call recordReviewAction and then maybePromptReview, neither awaited
// (through runDetached).
class ReviewPromptService {
public:
    static constexpr int kMaxPrompts = 3;
    static constexpr int kMinDaysSinceFirstOpen = 3;
    static constexpr int kMinDaysBetweenPrompts = 30;
    static constexpr int kMinActions = 10;

    // Writes `review_first_open_date` (now) unless it is already there.
    static QCoro::Task<void> recordFirstOpen();
    // Counts one completed action; preference errors pass to the caller.
    static QCoro::Task<void> recordReviewAction();
    // shouldPromptReview, and when it holds, promptReview. Never fails.
    static QCoro::Task<void> maybePromptReview();
    // Any error gives false.
    static QCoro::Task<bool> shouldPromptReview();
    // Counts the request and its time first, then asks the platform; every error is ignored.
    static QCoro::Task<void> promptReview();

    // Whole days between two times (elapsed time divided by one day, rounded toward zero).
    static qint64 wholeDaysBetween(qint64 fromMs, qint64 toMs);
};

}  // namespace lockmere

/*
 * Checks when a review prompt is due, with the clock, the preferences and the store interface
 * replaced in the shared Environment. Recording an action only counts it; maybePromptReview()
 * decides, asks the store and stores the prompt's date and count, while shouldPromptReview() gives
 * just the decision. Tests move `now` or change stored values between these calls. A prompt needs
 * an available store, ten actions, three days since a recorded first open, thirty days since the
 * last prompt and fewer than three prompts so far.
 */
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/FakeStoreReview.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/ui/review/ReviewPromptService.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::runTask;

// In milliseconds, the unit of `now`.
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;

// The members are public because the case table below reaches them through a ReviewPromptTest&,
// which a derived test class may not do with protected ones.
class ReviewPromptTest : public ::testing::Test {
public:
    void SetUp() override {
        prefs = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = prefs;
        review = std::make_shared<FakeStoreReview>();
        Environment::current().storeReview = review;
        // Built as local time, so the stored text reads 09:30 in whatever time zone the test runs.
        now = QDateTime(QDate(2025, 3, 1), QTime(9, 30)).toMSecsSinceEpoch();
        // The clock reads `now` at each call, so adding to `now` moves time. It captures the
        // fixture and is valid only while that lives.
        Environment::current().clock = [this] { return now; };
    }

public:
    void recordActions(int n) {
        for (int i = 0; i < n; ++i)
            runTask(ReviewPromptService::recordReviewAction());
    }
    // One completed action as the action sites run it: count, then ask.
    void completeAction() {
        runTask(ReviewPromptService::recordReviewAction());
        runTask(ReviewPromptService::maybePromptReview());
    }

    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<FakeStoreReview> review;
    qint64 now = 0;
};

TEST_F(ReviewPromptTest, FirstOpenIsRecordedOnceAsLocalIsoTime) {
    runTask(ReviewPromptService::recordFirstOpen());
    const QString first = prefs->values.value(QStringLiteral("review_first_open_date")).toString();
    EXPECT_EQ(first, QStringLiteral("2025-03-01T09:30:00.000"));

    // A second open must keep the first date; otherwise each start would begin the three-day wait
    // again.
    now += 5 * kDay;
    runTask(ReviewPromptService::recordFirstOpen());
    EXPECT_EQ(prefs->values.value(QStringLiteral("review_first_open_date")).toString(), first);
}

TEST_F(ReviewPromptTest, PromptNeedsThreeWholeDaysSinceFirstOpen) {
    runTask(ReviewPromptService::recordFirstOpen());
    recordActions(10);
    const qint64 start = now;

    // 71 hours make only two whole days; at 72 hours the third is complete and the prompt is due.
    now = start + 2 * kDay + 23 * kHour;
    runTask(ReviewPromptService::maybePromptReview());
    EXPECT_EQ(review->requests, 0);

    now = start + 3 * kDay;
    runTask(ReviewPromptService::maybePromptReview());
    EXPECT_EQ(review->requests, 1);
    EXPECT_EQ(prefs->values.value(QStringLiteral("review_prompt_count")).toInt(), 1);
    EXPECT_EQ(prefs->values.value(QStringLiteral("review_last_prompt_date")).toString(),
              QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODateWithMs));
}

// Each action is counted before the question is asked, so the tenth asks with the count already at
// ten. Four days have passed, which leaves the count as the only thing that holds back the first
// nine.
TEST_F(ReviewPromptTest, TheTenthActionPromptsTheNinthDoesNot) {
    runTask(ReviewPromptService::recordFirstOpen());
    now += 4 * kDay;
    for (int i = 1; i <= 9; ++i)
        completeAction();
    EXPECT_EQ(review->requests, 0);
    completeAction();
    EXPECT_EQ(review->requests, 1);
}

TEST_F(ReviewPromptTest, ThirtyDaysBetweenPromptsAndNeverAFourth) {
    runTask(ReviewPromptService::recordFirstOpen());
    recordActions(10);
    now += 3 * kDay;
    // Prompts come 3, 33 and 63 days after the first open, and each is refused again 29 days
    // later. The ten actions recorded at the start serve all three, so a prompt does not use them
    // up.
    for (int prompt = 1; prompt <= 3; ++prompt) {
        runTask(ReviewPromptService::maybePromptReview());
        EXPECT_EQ(review->requests, prompt);
        now += 29 * kDay;
        runTask(ReviewPromptService::maybePromptReview());
        EXPECT_EQ(review->requests, prompt) << "within 30 days of the last prompt";
        now += kDay;
    }
    // A year and a hundred actions later, the limit of three is the only condition left to refuse.
    now += 365 * kDay;
    recordActions(100);
    runTask(ReviewPromptService::maybePromptReview());
    EXPECT_EQ(review->requests, 3);
}

TEST_F(ReviewPromptTest, NoPromptWhenAnyConditionFails) {
    struct Case {
        const char* name;
        std::function<void(ReviewPromptTest&)> arrange;
    };
    const Case cases[] = {
        {"review interface unavailable", [](ReviewPromptTest& t) { t.review->available = false; }},
        {"review interface fails", [](ReviewPromptTest& t) { t.review->failAvailability = true; }},
        {"user has reviewed",
         [](ReviewPromptTest& t) { t.prefs->setValue(QStringLiteral("review_user_reviewed"), true); }},
        {"first-open date unreadable",
         [](ReviewPromptTest& t) {
             // A date that is present but cannot be read blocks the prompt, whereas a missing one
             // lets it pass.
             t.prefs->setValue(QStringLiteral("review_first_open_date"), QStringLiteral("gestern"));
         }},
        {"last-prompt date unreadable",
         [](ReviewPromptTest& t) {
             t.prefs->setValue(QStringLiteral("review_last_prompt_date"), QStringLiteral("--"));
         }},
        {"prompt count unreadable",
         [](ReviewPromptTest& t) { t.prefs->setValue(QStringLiteral("review_prompt_count"), QStringLiteral("zwei")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh preferences and a fresh store for each case, so that one case's setting cannot
        // cause the next refusal.
        SetUp();
        recordActions(10);  // no first-open date: that check passes
        // Up to here a prompt would be due, as the same state shows in
        // ARequestThatFailsStillCounts, so the refusal comes from the one thing arranged.
        c.arrange(*this);
        EXPECT_FALSE(runTask(ReviewPromptService::shouldPromptReview()));
        runTask(ReviewPromptService::maybePromptReview());
        EXPECT_EQ(review->requests, 0);
    }
}

TEST_F(ReviewPromptTest, ARequestThatFailsStillCounts) {
    recordActions(10);
    review->failRequest = true;
    runTask(ReviewPromptService::maybePromptReview());
    // The attempt is counted and stored although it failed, so a failing store is not asked again
    // at every further action.
    EXPECT_EQ(review->requests, 1);
    EXPECT_EQ(prefs->values.value(QStringLiteral("review_prompt_count")).toInt(), 1);
    EXPECT_FALSE(runTask(ReviewPromptService::shouldPromptReview()));  // 30 days must pass now
}

TEST_F(ReviewPromptTest, TheDesktopHasNoStoreSoItNeverPrompts) {
    Environment::current().storeReview = nullptr;  // the platform's own
    recordActions(10);
    EXPECT_FALSE(runTask(ReviewPromptService::shouldPromptReview()));
}

TEST(ReviewPromptDaysTest, WholeDaysRoundTowardZero) {
    EXPECT_EQ(ReviewPromptService::wholeDaysBetween(0, 3 * kDay - 1), 2);
    EXPECT_EQ(ReviewPromptService::wholeDaysBetween(0, 3 * kDay), 3);
    // One millisecond short of a day backwards gives 0; rounding down would give -1.
    EXPECT_EQ(ReviewPromptService::wholeDaysBetween(0, -kDay + 1), 0);
}

}  // namespace
}  // namespace lockmere

// The failure state of the sync settings screen: the wait before each automatic retry, its
// cap, which failures count and arm it, and what the banner says about it.

#include "app/platform/fakes/ManualTimers.h"
#include "app/sync/screens/SyncErrorBanner.h"
#include "app/sync/screens/SyncErrorState.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace std::chrono_literals;

namespace {

// The member order matters. state takes timers by reference and its callback writes retries
// through this, so both must exist before it and outlive it; members are destroyed in reverse
// order, state first. The callback only counts and reports nothing, so in these tests the failure
// count moves only when a test calls the state itself.
struct Retrying {
    ManualTimers timers;
    int retries = 0;
    SyncErrorState state{timers, [this] { ++retries; }};
};

}  // namespace

TEST(SyncErrorState, NetworkFailuresInARowWaitLongerUpToSixteenSeconds) {
    Retrying r;
    struct Step {
        std::chrono::seconds wait;
        const char* line;
    };
    // The wait doubles from 1 s to 16 s and then stays there. The attempt in the line is the
    // failure count plus one: the first failure waits 1 s and announces attempt 2, the fifth waits
    // 16 s and announces attempt 6. The two extra rows at the end prove that neither number grows
    // further.
    const std::vector<Step> steps = {
        {1s, "Automatischer Retry in ca. 1 s (Versuch 2)."},   {2s, "Automatischer Retry in ca. 2 s (Versuch 3)."},
        {4s, "Automatischer Retry in ca. 4 s (Versuch 4)."},   {8s, "Automatischer Retry in ca. 8 s (Versuch 5)."},
        {16s, "Automatischer Retry in ca. 16 s (Versuch 6)."}, {16s, "Automatischer Retry in ca. 16 s (Versuch 6)."},
        {16s, "Automatischer Retry in ca. 16 s (Versuch 6)."},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        r.state.reportSyncFailure(QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen."),
                                  SyncErrorKind::network);
        EXPECT_EQ(r.state.armedWait(), steps[i].wait);
        EXPECT_EQ(SyncErrorBanner::retryLine(r.state.errorKind(), r.state.failedAttempts()),
                  QString::fromUtf8(steps[i].line));
        // Nothing fires a moment early; at the wait the retry runs once.
        const int before = r.retries;
        // For the first row this advances 999 ms and then 1 ms, so a wait that is too short or too
        // long is caught to the millisecond.
        r.timers.advance(std::chrono::milliseconds(steps[i].wait) - 1ms);
        EXPECT_EQ(r.retries, before);
        r.timers.advance(1ms);
        EXPECT_EQ(r.retries, before + 1);
        // A retry that has fired leaves nothing armed. Only the next reported failure arms another
        // one, which is why each round of the loop starts with a report.
        EXPECT_FALSE(r.state.isRetryArmed());
    }
    // Seven failures were reported, yet the count stops at 5. That cap is what keeps the banner at
    // attempt 6.
    EXPECT_EQ(r.state.failedAttempts(), 5);
}

// Network failures and timeouts share one count, so switching between them does not start the
// waits over: the second failure waits 2 s, not 1 s.
TEST(SyncErrorState, TimeOutAfterNetworkFailureContinuesTheCount) {
    Retrying r;
    r.state.reportSyncFailure("offline", SyncErrorKind::network);
    r.state.reportSyncFailure("zu lange", SyncErrorKind::timeout);
    EXPECT_EQ(r.state.failedAttempts(), 2);
    EXPECT_EQ(r.state.errorKind(), SyncErrorKind::timeout);
    EXPECT_EQ(r.state.armedWait(), 2s);
    EXPECT_EQ(r.timers.activeCount(), 1);  // the first wait was replaced, not added to
}

TEST(SyncErrorState, UnknownAndApplyFailuresArmNothingAndCancelAnArmedRetry) {
    {
        Retrying r;
        r.state.reportSyncFailure("offline", SyncErrorKind::network);
        ASSERT_TRUE(r.state.isRetryArmed());
        r.state.reportSyncFailure("kaputt", SyncErrorKind::unknown);
        EXPECT_FALSE(r.state.isRetryArmed());
        EXPECT_EQ(r.state.failedAttempts(), 2);
        // For a network failure a count of 2 would give the 2 s line. The kind alone suppresses it
        // here.
        EXPECT_EQ(SyncErrorBanner::retryLine(SyncErrorKind::unknown, 2), std::nullopt);
        // 60 s is well past the longest wait of 16 s, so a timer that was still running would have
        // fired by now.
        r.timers.advance(60s);
        EXPECT_EQ(r.retries, 0);
    }
    {
        Retrying r;
        r.state.reportSyncFailure("offline", SyncErrorKind::network);
        r.state.reportSyncFailure("nicht übernommen", SyncErrorKind::applyFailed);
        EXPECT_FALSE(r.state.isRetryArmed());
        EXPECT_EQ(r.state.failedAttempts(), 1);  // an apply failure does not count
        EXPECT_EQ(r.state.errorMessage(), QStringLiteral("nicht übernommen"));
        r.timers.advance(60s);
        EXPECT_EQ(r.retries, 0);
    }
}

TEST(SyncErrorState, ClearingStopsTheRetryAndResetsTheCount) {
    Retrying r;
    r.state.reportSyncFailure("offline", SyncErrorKind::network);
    r.state.reportSyncFailure("offline", SyncErrorKind::network);
    int changes = 0;
    // Connected only after both failures, so their signals are not counted and the number belongs
    // to the clearing alone.
    QObject::connect(&r.state, &SyncErrorState::changed, [&] { ++changes; });
    r.state.clearSyncError();
    EXPECT_EQ(r.state.errorMessage(), std::nullopt);
    EXPECT_EQ(r.state.errorKind(), SyncErrorKind::unknown);
    EXPECT_EQ(r.state.failedAttempts(), 0);
    EXPECT_FALSE(r.state.isRetryArmed());
    r.timers.advance(60s);
    EXPECT_EQ(r.retries, 0);
    // The next failure starts again at 1 s.
    r.state.clearSyncError();
    // State was cleared twice but signalled once: clearing when there is no error left is silent.
    EXPECT_EQ(changes, 1);
    r.state.reportSyncFailure("offline", SyncErrorKind::network);
    EXPECT_EQ(r.state.armedWait(), 1s);
}

// The clock and the counter live outside the inner block, so the clock can still run on after the
// state is destroyed with its 1 s wait armed.
TEST(SyncErrorState, RetryNeverOutlivesTheState) {
    ManualTimers timers;
    int retries = 0;
    {
        SyncErrorState state(timers, [&] { ++retries; });
        state.reportSyncFailure("offline", SyncErrorKind::network);
    }
    timers.advance(60s);
    EXPECT_EQ(retries, 0);
}

TEST(SyncErrorBanner, ShowsTheKindsTitleDetailAndButtons) {
    // One banner serves all four cases, so every call to setFailure must also undo the last one:
    // the third case hides the retry button and the fourth has to bring it back.
    SyncErrorBanner banner;
    struct Case {
        SyncErrorKind kind;
        const char* title;
        bool retryButton;
        bool retryLine;
    };
    for (const Case& c : std::vector<Case>{{SyncErrorKind::network, "Offline", true, true},
                                           {SyncErrorKind::timeout, "Zeitüberschreitung", true, true},
                                           {SyncErrorKind::applyFailed, "Lokal nicht übernommen", false, false},
                                           {SyncErrorKind::unknown, "Synchronisation fehlgeschlagen", true, false}}) {
        SCOPED_TRACE(c.title);
        banner.setFailure(QStringLiteral("<b>Server</b> sagt nein"), c.kind, 1);
        EXPECT_EQ(test::childNamed<QLabel>(&banner, "syncErrorTitle")->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(test::childNamed<QLabel>(&banner, "syncErrorDetail")->text(), SyncErrorBanner::detailOf(c.kind));
        // The banner itself is never shown in this test, so isVisible would be false for all its
        // children. isVisibleTo asks whether a child would show if the banner did.
        EXPECT_EQ(test::childNamed<QPushButton>(&banner, "syncErrorRetryButton")->isVisibleTo(&banner), c.retryButton);
        EXPECT_EQ(test::childNamed<QLabel>(&banner, "syncErrorRetryLine")->isVisibleTo(&banner), c.retryLine);
        EXPECT_TRUE(test::childNamed<QPushButton>(&banner, "syncErrorLaterButton")->isVisibleTo(&banner));
        // Shown as typed, never as rich text.
        EXPECT_EQ(test::childNamed<QLabel>(&banner, "syncErrorMessage")->textFormat(), Qt::PlainText);
    }
}

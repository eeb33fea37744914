// The detail screen's code panel and the countdown ring.

#include "app/entries/otp/EntryOtpCodeView.h"
#include "app/entries/otp/OtpCountdownRing.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/entries/support/EntryScreenFixture.h"

namespace lockmere {
namespace {

// The stopped clock, nowMs and the timers come from the screen fixture.
class OtpWidgetsTest : public test::EntryScreenFixture {};

TEST_F(OtpWidgetsTest, RingCountsDownThePeriodAndTurnsRedAtFiveSeconds) {
    struct Case {
        qint64 unixSeconds;
        qint64 left;
    };
    // 1'700'000'010 is a multiple of 30, so a period starts there with 30 seconds left; 24 seconds
    // later 6 are left, and after 25 the ring is red.
    const Case cases[] = {{1'700'000'010, 30}, {1'700'000'039, 1}, {1'700'000'034, 6}, {1'700'000'035, 5}};
    stopClockAt(0);
    OtpCountdownRing ring(30, 48, nullptr, timers);
    for (const Case& c : cases) {
        // The extra 999 ms must be cut off; rounding up would show one second too few.
        nowMs = c.unixSeconds * 1000 + 999;
        ring.tick();
        EXPECT_EQ(ring.secondsLeft(), c.left) << c.unixSeconds;
        EXPECT_EQ(ring.ringColor(), c.left > 5 ? ThemeColors::of(nullptr).primary : ThemeColors::of(nullptr).error)
            << c.unixSeconds;
    }
    // A period of 0 yields 0 seconds instead of a division by zero.
    ring.setPeriod(0);
    EXPECT_EQ(ring.secondsLeft(), 0);
}

TEST_F(OtpWidgetsTest, CodeIsShownInTwoHalvesAndTheCopyButtonFollowsTheMark) {
    struct Case {
        const char* code;
        const char* shown;
    };
    // Without a code there are six dashes and no gap. Codes are text, so the leading zero of
    // 01234567 survives.
    const Case cases[] = {{"", "------"}, {"123456", "123 456"}, {"01234567", "0123 4567"}, {"12", "1 2"}};
    for (const Case& c : cases)
        EXPECT_EQ(EntryOtpCodeView::displayText(QString::fromLatin1(c.code)), QString::fromLatin1(c.shown));

    int copies = 0;
    // The view does not copy by itself: its button calls this callback, which makes clicks
    // countable.
    EntryOtpCodeView view(30, [&] { ++copies; });
    view.setCode(QStringLiteral("123456"));
    EXPECT_EQ(view.shownText(), QStringLiteral("123 456"));
    EXPECT_EQ(view.copyButton()->accessibleName(), QStringLiteral("OTP-Code kopieren"));
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(copies, 1);
    view.setCopied(true);
    EXPECT_EQ(view.copyButton()->toolTip(), QStringLiteral("Kopiert"));
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(copies, 1) << "no copy while the mark is shown";
}

}  // namespace
}  // namespace lockmere

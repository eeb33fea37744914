// The detail screen's password line and age badge.

#include "app/entries/password/PasswordAgeBadge.h"
#include "app/entries/password/PasswordDisplayRow.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/entries/support/EntryScreenFixture.h"

namespace lockmere {
namespace {

using test::runTask;

class PasswordWidgetsTest : public test::EntryScreenFixture {};

// The row is driven through one life: masked, revealed, a refused copy, a copy that works, and the
// end of its check mark. The copy callback reads `succeed` by reference, so one row can meet both
// results.
TEST_F(PasswordWidgetsTest, MaskedRevealedAndCopiedOnlyWhenTheCopyWorked) {
    bool succeed = false;
    int copies = 0;
    PasswordDisplayRow row(
        QString(40, QLatin1Char('p')), true,
        [&]() -> QCoro::Task<bool> {
            ++copies;
            co_return succeed;
        },
        nullptr, timers);
    // Forty characters show as 24 bullets: the mask is capped and doesn't give away the length of
    // a long password.
    EXPECT_EQ(row.shownText(), QString(24, QChar(0x2022)));
    EXPECT_EQ(row.revealButton()->toolTip(), QStringLiteral("Anzeigen"));
    ASSERT_NE(row.meter(), nullptr);
    QTest::mouseClick(row.revealButton(), Qt::LeftButton);
    EXPECT_EQ(row.shownText(), QString(40, QLatin1Char('p')));
    EXPECT_EQ(row.revealButton()->accessibleName(), QStringLiteral("Passwort verbergen"));

    runTask(row.copyDisplayedPassword());
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(row.isCopied()) << "a failed copy shows no check mark";
    succeed = true;
    runTask(row.copyDisplayedPassword());
    EXPECT_TRUE(row.isCopied());
    EXPECT_FALSE(row.copyButton()->isEnabled());
    EXPECT_EQ(row.copyButton()->toolTip(), QStringLiteral("Kopiert"));
    // The row was given the fixture's manual timers, so this moves its time without waiting. One
    // millisecond before kCopiedMs the mark must still stand.
    timers.advance(std::chrono::milliseconds(PasswordDisplayRow::kCopiedMs - 1));
    EXPECT_TRUE(row.isCopied()) << "the mark stays for 1.2 s";
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(row.isCopied());
    EXPECT_TRUE(row.copyButton()->isEnabled());

    // Below the cap the mask has one bullet per character, so three letters give three.
    PasswordDisplayRow shortOne(QStringLiteral("abc"), true, {});
    EXPECT_EQ(shortOne.shownText(), QString(3, QChar(0x2022)));
}

TEST_F(PasswordWidgetsTest, AgeBadgeCountsFromCreatedAtWithoutAChangeDate) {
    constexpr qint64 kDay = 86'400'000;
    // Must come before the entries are built: it sets nowMs, from which their dates are counted,
    // and makes the program clock return it.
    stopClockAt(1'700'000'000'000);
    VaultEntry entry = VaultEntry::create({.title = QStringLiteral("x"), .createdAt = nowMs - 89 * kDay});
    EXPECT_TRUE(PasswordAgeBadge(entry).text().isEmpty());
    entry.createdAt = nowMs - 90 * kDay;
    EXPECT_EQ(PasswordAgeBadge(entry).text(), QStringLiteral("Passwort ist 90 Tage alt"));
    // createdAt still says 90 days here, so the 180 in the text shows that the change date wins
    // once it is set.
    entry.passwordChangedAt = nowMs - 180 * kDay;
    EXPECT_EQ(PasswordAgeBadge(entry).text(), QStringLiteral("Passwort veraltet (180 Tage) \u2013 jetzt aendern"));
    // A password changed right now has age 0, and the badge hides itself.
    entry.passwordChangedAt = nowMs;
    EXPECT_TRUE(PasswordAgeBadge(entry).isHidden());
}

}  // namespace
}  // namespace lockmere

/*
 * Tests the OTP tab over an in-memory vault, with the time, the tick timers and the clipboard
 * under the test's control. The tab lists the current vault's code entries and follows its
 * changed() signal, while codes come from the clock and are computed for painted rows. Assigning
 * now moves the clock but fires no timer, and advancing timers fires ticks but leaves the clock
 * alone, so a period change on screen needs both, the clock first. Painting and copying finish in
 * the event loop, hence the drains and waits before counts are compared.
 */
#include "app/core/time/Clock.h"
#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/otp/OtpListModel.h"
#include "app/entries/otp/OtpTab.h"
#include "app/entries/otp/Totp.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/ui/theme/ThemeColors.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/entries/otp/TabTestSupport.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Base32 of the RFC 6238 SHA-1 key "12345678901234567890"; at 59 s its 8-digit code is 94287082.
const QString kSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

VaultEntry otpEntry(const QString& title, const QString& secret, qint64 digits = 6) {
    TotpConfig otp;
    otp.secret = secret;
    otp.digits = digits;
    return VaultEntry::create({.title = title, .username = QStringLiteral("me@example.org"), .otp = otp});
}

VaultData vaultWith(QList<VaultEntry> entries) {
    VaultData data = VaultData::create();
    data.entries = std::move(entries);
    return data;
}

class OtpTabTest : public ::testing::Test {
protected:
    // The clock reads now on each call, so a test moves time just by assigning the field.
    void SetUp() override {
        Environment::current().clock = [this] { return now; };
    }

    // Milliseconds. 59 s is the last second of the period from 30 to 59, so one more second brings
    // new codes.
    qint64 now = 59'000;
    ClipboardScope clipboard;
    ManualTimers timers;  // the tab ticks when a test steps them
};

}  // namespace

TEST_F(OtpTabTest, RowsInStoredOrderWithSplitCodesAndThePlaceholder) {
    FakeCurrentVault vault(vaultWith({
        otpEntry(QStringLiteral("GitHub"), kSecret),
        VaultEntry::create({.title = QStringLiteral("Mail"), .password = QStringLiteral("pw")}),
        otpEntry(QStringLiteral("Bank"), QStringLiteral("ABC 123")),  // not Base32
        otpEntry(QStringLiteral("Cloud"), kSecret.toLower(), 8),
    }));
    OtpTab tab(vault, nullptr, timers);
    // Mail has no OTP settings and gets no row, so Bank is row 1 and Cloud row 2. Bank's unusable
    // secret still keeps its row and counts as a code.
    ASSERT_EQ(tab.rowCount(), 3);
    EXPECT_EQ(tab.countText(), QStringLiteral("3 Codes"));
    EXPECT_FALSE(tab.showsEmptyState());
    EXPECT_EQ(tab.shownCode(0), QStringLiteral("287 082"));
    EXPECT_EQ(tab.shownCode(1), QStringLiteral("--- ---"));
    // The lower-case secret yields the same digits as the upper-case one, and eight digits split
    // four and four.
    EXPECT_EQ(tab.shownCode(2), QStringLiteral("9428 7082"));
    // The model reports no code at all here; the dashes exist only in the displayed text.
    EXPECT_EQ(tab.code(1), std::nullopt);
}

TEST_F(OtpTabTest, CountTextAndEmptyState) {
    struct Case {
        QList<VaultEntry> entries;
        const char* count;
        bool empty;
    };
    const Case cases[] = {
        {{}, "0 Codes", true},
        {{VaultEntry::create({.title = QStringLiteral("Plain")})}, "0 Codes", true},
        {{otpEntry(QStringLiteral("One"), kSecret)}, "1 Code", false},
        {{otpEntry(QStringLiteral("One"), kSecret), otpEntry(QStringLiteral("Two"), kSecret)}, "2 Codes", false},
    };
    for (const Case& c : cases) {
        FakeCurrentVault vault(vaultWith(c.entries));
        OtpTab tab(vault, nullptr, timers);
        EXPECT_EQ(tab.countText(), QString::fromUtf8(c.count));
        EXPECT_EQ(tab.showsEmptyState(), c.empty) << c.count;
    }
    EXPECT_EQ(OtpListModel::displayText(std::nullopt), QStringLiteral("--- ---"));
    // Three digits stay in one piece. Seven split after 7 / 2 = 3, so the longer half comes last.
    EXPECT_EQ(OtpListModel::displayText(QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(OtpListModel::displayText(QStringLiteral("1234567")), QStringLiteral("123 4567"));
}

TEST_F(OtpTabTest, FollowsTheCurrentVaultAndRebuildsOnlyWhenItsCodeEntriesChange) {
    FakeCurrentVault vault(vaultWith({otpEntry(QStringLiteral("GitHub"), kSecret)}));
    vault.addVault(QStringLiteral("vault-b"), vaultWith({VaultEntry::create({.title = QStringLiteral("Plain")})}));
    OtpTab tab(vault, nullptr, timers);
    // Baseline after construction; the checks below compare with it instead of assuming how many
    // builds the constructor needs.
    const int builds = tab.listBuilds();

    emit vault.changed();  // nothing of interest changed
    EXPECT_EQ(tab.listBuilds(), builds);

    // A new entry shows at once with its code.
    vault.currentPayload()->entries.append(otpEntry(QStringLiteral("New"), kSecret, 8));
    // The payload was edited in place, which the vault cannot notice, so the test sends the signal
    // itself.
    emit vault.changed();
    ASSERT_EQ(tab.rowCount(), 2);
    EXPECT_EQ(tab.shownCode(1), QStringLiteral("9428 7082"));

    // At the period boundary the codes change without rebuilding the list.
    const int afterAdd = tab.listBuilds();
    // The time step goes from 59 / 30 = 1 to 60 / 30 = 2. No timer is stepped, so shownCode() has
    // to go by the clock when it is asked.
    now = 60'000;
    EXPECT_NE(tab.shownCode(1), QStringLiteral("9428 7082"));
    EXPECT_EQ(tab.listBuilds(), afterAdd);

    // Entries of another vault never show.
    vault.switchTo(QStringLiteral("vault-b"));
    EXPECT_EQ(tab.rowCount(), 0);
    EXPECT_TRUE(tab.showsEmptyState());
    // Locking frees the payloads and data() returns null from then on, so the tab must neither
    // read its old entries nor expect new ones.
    vault.lock();
    EXPECT_EQ(tab.rowCount(), 0);
}

// Thousands of code entries cost nothing while the tab is hidden, and only the rows in view
// while it is shown: a code is computed once per period and row, when the row is painted.
TEST_F(OtpTabTest, CodesAreComputedOnlyForRowsInViewAndOnlyWhileShown) {
    QList<VaultEntry> entries;
    for (int i = 0; i < 3000; ++i)
        entries.append(otpEntry(QStringLiteral("Konto %1").arg(i), kSecret));
    FakeCurrentVault vault(vaultWith(entries));
    OtpTab tab(vault, nullptr, timers);
    EXPECT_EQ(tab.rowCount(), 3000);
    EXPECT_FALSE(tab.ticking());
    // Even an explicit refresh must not compute anything while the tab is hidden.
    tab.refreshOtpCodes();
    EXPECT_EQ(tab.model()->computations(), 0) << "hidden: no code is computed";

    tab.resize(480, 800);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // Codes are computed during painting, so exposure alone is not enough; wait until ticking has
    // started and a first code exists.
    ASSERT_TRUE(waitUntil([&] { return tab.ticking() && tab.model()->computations() > 0; }));
    EXPECT_TRUE(tab.ticking());
    const auto [first, last] = tab.rowsInView();
    EXPECT_EQ(first, 0);
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 20);
    // Both ends are inclusive: rows 0 to 9, for example, are 10 rows.
    const int inView = last - first + 1;
    EXPECT_LE(tab.model()->computations(), inView);

    // Within one period a tick computes nothing again; at the next period only the rows in view.
    const int painted = tab.model()->computations();
    // The clock still stands at 59 s, so this tick falls into the period already painted and must
    // reuse its codes.
    timers.advance(std::chrono::seconds(1));
    drainEvents();
    EXPECT_EQ(tab.model()->computations(), painted);
    // Created after the first tick, so it counts just the signals of the tick that crosses the
    // period.
    QSignalSpy changedRows(tab.model(), &QAbstractItemModel::dataChanged);
    now = 60'000;
    // The clock is already in the next period, but the tab notices only with its next tick, which
    // is due one millisecond later.
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(changedRows.size(), 0) << "the tab ticks once a second";
    timers.advance(std::chrono::milliseconds(1));
    drainEvents();
    EXPECT_LE(tab.model()->computations(), painted + inView);
    // The model signals row by row, so the number of signals equals the number of rows in view and
    // not 3000.
    EXPECT_EQ(changedRows.size(), inView);

    // Scrolled to the end, the rows there get their codes; the ones in between never did.
    tab.view()->scrollToBottom();
    drainEvents();
    tab.refreshOtpCodes();
    EXPECT_EQ(tab.rowsInView().second, 2999);
    // One share of inView went to the period change, which leaves two for the rows at the end.
    // With at most 20 rows in view the bound is 20 + 3 * 20 = 80 codes for 3000 entries.
    EXPECT_LE(tab.model()->computations(), painted + 3 * inView);

    tab.hide();
    EXPECT_FALSE(tab.ticking());
}

TEST_F(OtpTabTest, TheRingTurnsRedAtFiveSecondsLeft) {
    // Seconds left are 30 - seconds % 30: 54 gives 30 - 24 = 6, 55 gives 5, and 60 starts over at
    // 30. Five is the first value in the error colour.
    const std::pair<qint64, qint64> cases[] = {{54'000, 6}, {55'000, 5}, {59'000, 1}, {60'000, 30}};
    for (const auto& [at, left] : cases) {
        EXPECT_EQ(otpSecondsLeft(30, at), left) << at;
        EXPECT_EQ(otpRingColor(left), left > 5 ? ThemeColors::of(nullptr).primary : ThemeColors::of(nullptr).error)
            << at;
    }
}

TEST_F(OtpTabTest, ClickingATileCopiesTheDigitsWithoutTheSpace) {
    FakeCurrentVault vault(vaultWith({
        otpEntry(QStringLiteral("Bank"), QStringLiteral("ABC 123")),
        otpEntry(QStringLiteral("Cloud"), kSecret, 8),
    }));
    vault.currentPayload()->settings.clipboardClearSeconds = 0;
    OtpTab tab(vault, nullptr, timers);
    tab.resize(480, 800);
    tab.show();

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
    // view itself.
    const auto centreOf = [&](int row) { return tab.view()->visualRect(tab.model()->index(row)).center(); };
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, centreOf(0));  // placeholder: nothing to copy
    // Lets a queued copy run first; otherwise the count of 0 would prove nothing.
    drainEvents();
    EXPECT_EQ(clipboard.clipboard->writes, 0);

    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, centreOf(1));
    ASSERT_TRUE(waitUntil([&] { return clipboard.clipboard->writes == 1; }));
    EXPECT_EQ(clipboard.clipboard->content, QStringLiteral("94287082"));
    EXPECT_FALSE(ClipboardService::hasPendingClear()) << "the vault's delay 0 means never";
    EXPECT_TRUE(waitUntil([&] { return snackbarText(&tab) == QStringLiteral("OTP-Code für \"Cloud\" kopiert"); }));

    // The keyboard copies the current row.
    tab.view()->setFocus();
    // The click above made row 1 the current row, so Return copies the same code a second time.
    QTest::keyClick(tab.view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return clipboard.clipboard->writes == 2; }));

    // The fake clipboard now throws before it stores or counts anything, and the tab has to turn
    // that into its failure message.
    clipboard.clipboard->failWrite = true;
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_TRUE(waitUntil([&] { return snackbarText(&tab) == QStringLiteral("Kopieren fehlgeschlagen"); }));
}

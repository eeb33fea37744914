#include "app/core/time/Clock.h"
#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/otp/OtpEntryTile.h"
#include "app/entries/otp/OtpTab.h"
#include "app/ui/theme/ThemeColors.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/entries/otp/TabTestSupport.h"
#include "tests/support/TestSupport.h"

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
    void SetUp() override {
        Clock::setForTesting([this] { return now; });
    }
    void TearDown() override { Clock::setForTesting({}); }

    qint64 now = 59'000;
    ClipboardScope clipboard;
};

}  // namespace

TEST_F(OtpTabTest, RowsInStoredOrderWithSplitCodesAndThePlaceholder) {
    FakeCurrentVault vault(vaultWith({
        otpEntry(QStringLiteral("GitHub"), kSecret),
        VaultEntry::create({.title = QStringLiteral("Mail"), .password = QStringLiteral("pw")}),
        otpEntry(QStringLiteral("Bank"), QStringLiteral("ABC 123")),  // not Base32
        otpEntry(QStringLiteral("Cloud"), kSecret.toLower(), 8),
    }));
    OtpTab tab(vault);
    ASSERT_EQ(tab.rowCount(), 3);
    EXPECT_EQ(tab.countText(), QStringLiteral("3 Codes"));
    EXPECT_FALSE(tab.showsEmptyState());
    EXPECT_EQ(tab.tile(0)->shownCode(), QStringLiteral("287 082"));
    EXPECT_EQ(tab.tile(1)->shownCode(), QStringLiteral("--- ---"));
    EXPECT_EQ(tab.tile(2)->shownCode(), QStringLiteral("9428 7082"));
    EXPECT_EQ(tab.codes().size(), 2);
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
        OtpTab tab(vault);
        EXPECT_EQ(tab.countText(), QString::fromUtf8(c.count));
        EXPECT_EQ(tab.showsEmptyState(), c.empty) << c.count;
    }
    EXPECT_EQ(OtpEntryTile::displayText(std::nullopt), QStringLiteral("--- ---"));
    EXPECT_EQ(OtpEntryTile::displayText(QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(OtpEntryTile::displayText(QStringLiteral("1234567")), QStringLiteral("123 4567"));
}

TEST_F(OtpTabTest, FollowsTheCurrentVaultAndRebuildsOnlyWhenItsCodeEntriesChange) {
    FakeCurrentVault vault(vaultWith({otpEntry(QStringLiteral("GitHub"), kSecret)}));
    vault.addVault(QStringLiteral("vault-b"), vaultWith({VaultEntry::create({.title = QStringLiteral("Plain")})}));
    OtpTab tab(vault);
    const int builds = tab.listBuilds();

    emit vault.changed();  // nothing of interest changed
    EXPECT_EQ(tab.listBuilds(), builds);

    // A new entry shows at once with the placeholder and gets its code at the next tick.
    vault.mutableData()->entries.append(otpEntry(QStringLiteral("New"), kSecret, 8));
    emit vault.changed();
    ASSERT_EQ(tab.rowCount(), 2);
    EXPECT_EQ(tab.tile(1)->shownCode(), QStringLiteral("--- ---"));
    tab.refreshOtpCodes();
    EXPECT_EQ(tab.tile(1)->shownCode(), QStringLiteral("9428 7082"));

    // At the period boundary the codes change without rebuilding the list.
    const int afterAdd = tab.listBuilds();
    now = 60'000;
    tab.refreshOtpCodes();
    EXPECT_NE(tab.tile(1)->shownCode(), QStringLiteral("9428 7082"));
    EXPECT_EQ(tab.listBuilds(), afterAdd);

    // Entries of another vault never show.
    vault.switchTo(QStringLiteral("vault-b"));
    EXPECT_EQ(tab.rowCount(), 0);
    EXPECT_TRUE(tab.showsEmptyState());
    vault.lock();
    tab.refreshOtpCodes();
    EXPECT_TRUE(tab.codes().isEmpty());
}

TEST_F(OtpTabTest, TheRingTurnsRedAtFiveSecondsLeft) {
    FakeCurrentVault vault(vaultWith({otpEntry(QStringLiteral("GitHub"), kSecret)}));
    OtpTab tab(vault);
    OtpCountdownRing* ring = tab.tile(0)->ring();
    const std::pair<qint64, qint64> cases[] = {{54'000, 6}, {55'000, 5}, {59'000, 1}, {60'000, 30}};
    for (const auto& [at, left] : cases) {
        now = at;
        ring->tick();
        EXPECT_EQ(ring->secondsLeft(), left) << at;
        EXPECT_EQ(ring->ringColor(), left > 5 ? brand::accent : brand::danger) << at;
    }
}

TEST_F(OtpTabTest, ClickingATileCopiesTheDigitsWithoutTheSpace) {
    FakeCurrentVault vault(vaultWith({
        otpEntry(QStringLiteral("Bank"), QStringLiteral("ABC 123")),
        otpEntry(QStringLiteral("Cloud"), kSecret, 8),
    }));
    vault.mutableData()->settings.clipboardClearSeconds = 0;
    OtpTab tab(vault);
    tab.resize(480, 800);
    tab.show();

    QTest::mouseClick(tab.tile(0), Qt::LeftButton);  // placeholder: nothing to copy
    processEventsFor(20);
    EXPECT_EQ(clipboard.clipboard->writes, 0);

    QTest::mouseClick(tab.tile(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return clipboard.clipboard->writes == 1; }));
    EXPECT_EQ(clipboard.clipboard->content, QStringLiteral("94287082"));
    EXPECT_FALSE(ClipboardService::hasPendingClear()) << "the vault's delay 0 means never";
    EXPECT_TRUE(waitUntil([&] { return snackbarText(&tab) == QStringLiteral("OTP-Code für \"Cloud\" kopiert"); }));

    clipboard.clipboard->failWrite = true;
    QTest::mouseClick(tab.tile(1), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return snackbarText(&tab) == QStringLiteral("Kopieren fehlgeschlagen"); }));
}

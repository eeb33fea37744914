/*
 * Checks how copied passwords enter a vault's generator history and how the chosen character
 * classes become a four-place signature. The fixture puts a settable clock into the environment
 * and a fake vault behind recordGeneratorHistory, then reads the resulting list and the number of
 * writes. A repeat of the newest password must leave both unchanged, and a locked vault must
 * accept the call without a write.
 */
#include "app/core/time/Clock.h"
#include "app/entries/generator/GeneratorHistory.h"
#include "app/platform/Environment.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/support/Overrides.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

GeneratorConfig classes(bool upper, bool lower, bool digits, bool symbols) {
    GeneratorConfig config;
    config.uppercase = upper;
    config.lowercase = lower;
    config.digits = digits;
    config.symbols = symbols;
    return config;
}

class GeneratorHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now at each call, so a test moves time just by changing the member.
        Environment::current().clock = [this] { return now; };
    }

    QStringList passwords() const {
        QStringList out;
        for (const GeneratorHistoryItem& item : vault.data()->settings.generatorHistory)
            out.append(item.password);
        return out;
    }

    qint64 now = 1'700'000'000'000;
    FakeCurrentVault vault;
};

}  // namespace

TEST(GeneratorCharset, SignatureTable) {
    EXPECT_EQ(charsetSignature(classes(true, true, true, true)), QStringLiteral("Aa9!"));
    // Each class keeps its own place and a dash stands for one that is off, so digits alone give
    // "--9-" and not "9".
    EXPECT_EQ(charsetSignature(classes(false, false, true, false)), QStringLiteral("--9-"));
    EXPECT_EQ(charsetSignature(classes(true, false, true, false)), QStringLiteral("A-9-"));
    EXPECT_EQ(charsetSignature(classes(false, true, false, true)), QStringLiteral("-a-!"));
}

TEST_F(GeneratorHistoryTest, CopyingTwiceRecordsOnceAndANewPasswordGoesOnTop) {
    recordGeneratorHistory(vault, QStringLiteral("first-Pw1!"), classes(true, false, true, false));
    now += 5000;
    recordGeneratorHistory(vault, QStringLiteral("first-Pw1!"), classes(true, true, true, true));
    EXPECT_EQ(vault.historyWrites, 1);
    ASSERT_EQ(passwords(), QStringList{QStringLiteral("first-Pw1!")});
    const GeneratorHistoryItem& item = vault.data()->settings.generatorHistory.first();
    // The repeat came 5000 ms later with all four classes on, yet time and signature are still
    // those of the first call.
    EXPECT_EQ(item.generatedAt, 1'700'000'000'000);
    EXPECT_EQ(item.length, 10);
    // The signature comes from the config, not from the characters: the password contains
    // lowercase letters and a symbol, but the first call had only uppercase and digits on.
    EXPECT_EQ(item.charset, QStringLiteral("A-9-"));

    recordGeneratorHistory(vault, QStringLiteral("second"), classes(true, true, true, true));
    EXPECT_EQ(passwords(), (QStringList{QStringLiteral("second"), QStringLiteral("first-Pw1!")}));
    // Only the newest item counts: an older equal password is recorded again.
    recordGeneratorHistory(vault, QStringLiteral("first-Pw1!"), classes(true, true, true, true));
    // The writes are the first copy, "second" and the first password again; the immediate repeat
    // added none.
    EXPECT_EQ(vault.historyWrites, 3);
}

TEST_F(GeneratorHistoryTest, ALockedVaultIsIgnored) {
    vault.lock();
    EXPECT_NO_THROW(recordGeneratorHistory(vault, QStringLiteral("pw"), GeneratorConfig{}));
    EXPECT_EQ(vault.historyWrites, 0);
}

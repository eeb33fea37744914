/*
 * Tests the TOTP calculation from the Base32 secret to the finished digits. A secret is decoded to
 * key bytes, the time divided by the period gives the counter, and the hash of both is cut down to
 * the wanted number of digits. currentTotpCode() takes the time from the Environment clock,
 * whereas totpCodeAt() and otpSecondsLeft() get it in milliseconds and need no clock. Unusable
 * secrets and periods end in an OtpCodeException, while an unknown algorithm name falls back to
 * SHA-1.
 */
#include "app/core/time/Clock.h"
#include "app/entries/otp/Base32.h"
#include "app/entries/otp/OtpCodeException.h"
#include "app/entries/otp/Totp.h"
#include "app/entries/otp/TotpAlgorithm.h"
#include "app/platform/Environment.h"
#include "tests/support/Overrides.h"

#include <gtest/gtest.h>

#include <limits>

namespace lockmere {
namespace {

// The RFC 6238 test keys ("1234567890" repeated to 20, 32 and 64 bytes) in Base32.
constexpr QStringView kSha1Key = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// 32 bytes are 256 bits, which need 52 characters of 5 bits and 4 of padding; the 64 bytes below
// need 103 and 1.
constexpr QStringView kSha256Key = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====";
constexpr QStringView kSha512Key =
    u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=";

TEST(Totp, MatchesRfc6238Vectors) {
    struct Case {
        qint64 seconds;
        QStringView algorithm;
        QStringView key;
        QStringView code;
    };
    const Case cases[] = {
        {59, u"SHA1", kSha1Key, u"94287082"},
        {59, u"SHA256", kSha256Key, u"46119246"},
        {59, u"SHA512", kSha512Key, u"90693936"},
        {1111111109, u"SHA1", kSha1Key, u"07081804"},
        {1111111109, u"SHA256", kSha256Key, u"68084774"},
        {1111111109, u"SHA512", kSha512Key, u"25091201"},
        {2000000000, u"SHA1", kSha1Key, u"69279037"},
        {2000000000, u"SHA256", kSha256Key, u"90698825"},
        {2000000000, u"SHA512", kSha512Key, u"38618901"},
        {20000000000, u"SHA1", kSha1Key, u"65353130"},
        {20000000000, u"SHA256", kSha256Key, u"77737706"},
        {20000000000, u"SHA512", kSha512Key, u"47863826"},
    };
    qint64 nowMs = 0;
    Environment::current().clock = [&] { return nowMs; };
    for (const Case& c : cases) {
        // The 999 ms must not count: 59'999 ms is still second 59, and rounding up to 60 would
        // give the next period's code.
        nowMs = c.seconds * 1000 + 999;
        TotpConfig config;
        config.secret = c.key.toString();
        config.algorithm = c.algorithm.toString();
        config.digits = 8;
        const TotpCode code = currentTotpCode(config);
        EXPECT_EQ(code.code, c.code) << c.seconds << " " << c.algorithm.toString().toStdString();
        // The configuration sets no period, so this also pins the default of 30 seconds.
        EXPECT_EQ(code.period, 30);
        EXPECT_EQ(code.secondsLeft, 30 - c.seconds % 30);
    }
}

TEST(Totp, AlgorithmNames) {
    struct Case {
        QStringView name;
        TotpHash hash;
    };
    // Case is ignored, but otherwise the name must match exactly: a hyphen or a leading space is
    // enough to end up with SHA-1.
    const Case cases[] = {
        {u"SHA1", TotpHash::sha1},     {u"sha1", TotpHash::sha1},     {u"SHA256", TotpHash::sha256},
        {u"sha256", TotpHash::sha256}, {u"Sha512", TotpHash::sha512}, {u"SHA-256", TotpHash::sha1},
        {u"SHA-512", TotpHash::sha1},  {u"", TotpHash::sha1},         {u"MD5", TotpHash::sha1},
        {u" SHA256", TotpHash::sha1},  {u"SHA3-256", TotpHash::sha1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(totpAlgorithm(c.name), c.hash) << c.name.toString().toStdString();
}

// Counter = seconds / period must not be cut to 32 bits: with period 1 at T = 2e10 the counter
// is beyond 2^32. Digit counts of 10 and more keep the full 31-bit value with leading zeros.
TEST(Totp, SixtyFourBitCounterAndWideCodes) {
    // Cut to 32 bits, the counter 20'000'000'000 would become 2'820'130'816 and give other codes.
    // The full value here is 204468884: eight digits keep 04468884, and ten put one zero in front.
    const qint64 ms = 20000000000LL * 1000;
    EXPECT_EQ(totpCodeAt(kSha1Key, u"SHA1", 8, 1, ms).code, u"04468884");
    EXPECT_EQ(totpCodeAt(kSha1Key, u"SHA1", 10, 1, ms).code, u"0204468884");
    EXPECT_EQ(totpCodeAt(kSha1Key, u"SHA1", 12, 1, ms).code, u"000204468884");
    // No 10^digits overflow for huge counts; the padding stays bounded.
    const QString huge = totpCodeAt(kSha1Key, u"SHA1", std::numeric_limits<qint64>::max(), 1, ms).code;
    // The padding stops at 64 characters, although the requested count is the largest qint64.
    EXPECT_EQ(huge.size(), 64);
    EXPECT_TRUE(huge.endsWith(u"204468884"));
    // 0 or less falls back to 6 digits for the modulus.
    EXPECT_EQ(totpCodeAt(kSha1Key, u"SHA1", 0, 30, 59000).code, u"287082");
    EXPECT_EQ(totpCodeAt(kSha1Key, u"SHA1", 6, 30, 59000).code, u"287082");
}

TEST(Totp, SecondsLeftRunsFromPeriodDownToOne) {
    struct Case {
        qint64 ms;
        qint64 period;
        qint64 left;
    };
    // Milliseconds are rounded down, also below zero: -1 ms belongs to second -1, the last of its
    // period, so 1 second is left; rounding towards zero would give 30. A period of 0 or less
    // gives 0.
    const Case cases[] = {
        {1'700'000'010'000, 30, 30},
        {1'700'000'039'999, 30, 1},
        {1'700'000'035'000, 30, 5},
        {-1, 30, 1},
        {0, 30, 30},
        {59'000, 60, 1},
        {5'000, 0, 0},
        {5'000, -30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(otpSecondsLeft(c.period, c.ms), c.left) << c.ms << " / " << c.period;
}

// A configuration without a usable key or period has no code, never one from an empty key.
TEST(Totp, NoCodeWithoutKeyOrPeriod) {
    struct Case {
        QStringView secret;
        qint64 period;
    };
    // A single "A" carries 5 bits, too few for one byte. The next rows hold characters outside the
    // alphabet (space, hyphen, 0, 1, 8), and the last two pair a good key with an unusable period.
    const Case cases[] = {
        {u"", 30},          {u"====", 30},      {u"A", 30},  // decode to no key
        {u"JBSW Y3DP", 30}, {u"JBSW-Y3DP", 30}, {u"JBSWY3D0", 30}, {u"JBSWY3D1", 30},
        {u"JBSWY3D8", 30},  {kSha1Key, 0},      {kSha1Key, -30},
    };
    for (const Case& c : cases)
        EXPECT_THROW(totpCodeAt(c.secret, u"SHA1", 6, c.period, 59000), OtpCodeException)
            << c.secret.toString().toStdString() << " / " << c.period;
}

TEST(Base32, DecodesTheAlphabetCaseInsensitivelyAndStopsAtPadding) {
    struct Case {
        QStringView text;
        QByteArray bytes;
    };
    // Bits that do not fill a byte are dropped: "74" is 11111 11100, so the first eight bits give
    // 0xff and the last two are discarded.
    const Case cases[] = {
        {u"", ""},
        {u"MY======", "f"},
        {u"MZXQ====", "fo"},
        {u"MZXW6===", "foo"},
        {u"MZXW6YQ=", "foob"},
        {u"MZXW6YTB", "fooba"},
        {u"MZXW6YTBOI======", "foobar"},
        {u"MZXW6", "foo"},          // padding is added
        {u"mzxw6ytboi", "foobar"},  // lower case
        {u"MZXW6===YTBOI", "foo"},  // nothing after the first "="
        {u"74", "\xff"},            // highest digits
    };
    for (const Case& c : cases) {
        const SecureBytes key = decodeBase32(c.text);
        EXPECT_EQ(QByteArray(key.chars(), static_cast<qsizetype>(key.size())), c.bytes)
            << c.text.toString().toStdString();
    }
    // Text after the first "=" adds no bytes but is still checked: "MZXW6=Y!B" is refused for its
    // "!", while "MZXW6===YTBOI" above is accepted.
    for (QStringView bad : {u"MZXW6 YTB", u"MZXW6=Y!B", u"MZXW1", u"MZ-W6", u"MZXW\u00c46"})
        EXPECT_THROW(decodeBase32(bad), OtpCodeException) << bad.toString().toStdString();
    // Lower-case secrets give the same code as their upper-case form.
    EXPECT_EQ(totpCodeAt(kSha1Key.toString().toLower(), u"SHA1", 8, 30, 59000).code, u"94287082");
}

}  // namespace
}  // namespace lockmere

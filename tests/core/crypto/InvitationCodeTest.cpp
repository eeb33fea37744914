/*
 * Draws many invitation codes to check their shape and alphabet, then checks that the key and the
 * hash derived from a code depend on its normalised form. A fixed code is compared with reference
 * values first, and differently typed variants are then compared with that code's results, so a
 * change in normalisation shows up in both derivations.
 */
#include "app/core/crypto/InvitationCode.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

QByteArray hexOf(const SecureBytes& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size())).toHex();
}

}  // namespace

TEST(InvitationCode, FourGroupsOfTheAlphabetOverManyDraws) {
    const QString alphabet = QString::fromLatin1(kInvitationAlphabet);
    // 32 symbols carry 5 bits each, so the 16 symbols of a code have room for 80 bits.
    ASSERT_EQ(alphabet.size(), 32);
    QSet<QChar> seen;
    for (int draw = 0; draw < 2000; ++draw) {
        const QString code = generateInvitationCode();
        ASSERT_EQ(code.size(), 19) << code.toStdString();
        for (int i = 0; i < code.size(); ++i) {
            // Four groups of four with a dash between them: 16 symbols and 3 dashes make the 19
            // characters.
            if (i == 4 || i == 9 || i == 14) {
                ASSERT_EQ(code[i], QLatin1Char('-')) << code.toStdString();
                continue;
            }
            ASSERT_TRUE(alphabet.contains(code[i])) << code.toStdString();
            seen.insert(code[i]);
        }
    }
    // 32 000 symbols: every one of the 32 shows up, none of I, O, 0, 1 ever does.
    EXPECT_EQ(seen.size(), 32);
}

TEST(InvitationCode, KeyAndHashFollowTheNormalisedCode) {
    // Reference values from an independent HKDF-SHA-256 (RFC 5869) of "ABCDEFGHJKLMNP23".
    const QString code = QStringLiteral("ABCD-EFGH-JKLM-NP23");
    EXPECT_EQ(hexOf(deriveInvitationKey(code)),
              QByteArray("249c2af21405b0d211f3583f4c3d5f52356749859c51103b2802b0d2ca5f23a1"));
    EXPECT_EQ(codeHash(code), QStringLiteral("4f0ORBTjuz10SoSaPGSAxzZ+jddNchcrQjh4giPFm1E="));

    struct Case {
        const char* typed;
        bool same;
    };
    const Case cases[] = {
        {"abcd-efgh-jklm-np23", true},    // lower case
        {"ABCDEFGHJKLMNP23", true},       // no dashes
        {"ab-cdefgh-jklmnp-23", true},    // dashes anywhere
        {" ABCD-EFGH-JKLM-NP23", false},  // blanks are the caller's to trim
        {"ABCD-EFGH-JKLM-NP2O", false},   // "O" is not read as "0"
        {"ABCD-EFGH-JKLM-NP2I", false},   // nor "I" as "1"
        {"ABCD-EFGH-JKLM-NP20", false},
    };
    const QByteArray key = hexOf(deriveInvitationKey(code));
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        // Key and hash must agree on what counts as the same code; otherwise a typed code could
        // match by hash and still derive a key that does not open anything.
        EXPECT_EQ(hexOf(deriveInvitationKey(typed)) == key, c.same) << c.typed;
        EXPECT_EQ(codeHash(typed) == codeHash(code), c.same) << c.typed;
    }
    // Normalising drops dashes and raises case without demanding a full-length code.
    EXPECT_EQ(normalizeInvitationCode(QStringLiteral("ab-cd")), QStringLiteral("ABCD"));
}

/*
 * Checks the conversion between 32 bytes of entropy and a recovery code of 24 words, from the
 * parts up: first the word list and the digest, then fixed reference vectors, random round trips,
 * untidy input and refusals. The 256 bits are followed by 8 checksum bits from SHA-256, which
 * makes 264 bits, or 24 words of 11 bits each. Decoding normalises the text, then checks the word
 * count, the words and the checksum in that order, and reports the first failure as a
 * FormatException.
 */
#include "app/core/errors/FormatException.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/core/recovery/RecoveryWordList.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace lockmere {
namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a vector gives fewer
// bytes and shows up only in the comparison.
SecureBytes fromHex(const char* hex) { return SecureBytes::fromByteArray(QByteArray::fromHex(hex)); }

// Blanks stand only between the words, none at the ends, so callers add their own before appending
// or prepending a word.
QString repeated(const QString& word, int times) {
    QStringList words;
    for (int i = 0; i < times; ++i)
        words << word;
    return words.join(QLatin1Char(' '));
}

// Returns the message so that a table can compare it. The marker for accepted codes equals no
// expected message, and an exception of another type is not caught and fails the test.
QString decodeError(const QString& code) {
    try {
        decodeRecoveryCode(code);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

TEST(RecoveryWordList, IsTheStandardEnglishList) {
    const auto& words = recoveryWordList();
    // 2048 is 2 to the power of 11, one word for each 11-bit value. The assertion stops the test
    // before the fixed index below is used.
    ASSERT_EQ(words.size(), 2048u);
    EXPECT_EQ(words.front(), "abandon");
    EXPECT_EQ(words[102], "art");
    EXPECT_EQ(words.back(), "zoo");

    // The published list file (one word per line) has this SHA-256; any edit, reordering or
    // typo in the embedded copy changes it.
    QByteArray file;
    // Each word gets a line break, the last one included; without it the hash would differ.
    for (std::string_view w : words) {
        file.append(w.data(), static_cast<qsizetype>(w.size()));
        file.append('\n');
    }
    EXPECT_EQ(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex(),
              "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");

    // Looks up every word and expects its own position back. The assertion ends the loop at the
    // first mismatch, which keeps a shifted list from printing thousands of failures.
    for (std::size_t i = 0; i < words.size(); ++i)
        ASSERT_EQ(recoveryWordIndex(words[i]), static_cast<int>(i)) << words[i];
    // A word that merely begins like a listed one is not found, and neither is the empty text.
    EXPECT_FALSE(recoveryWordIndex("abandonn"));
    EXPECT_FALSE(recoveryWordIndex(""));
}

TEST(RecoveryCode, Sha256DigestMatchesTheStandardVectors) {
    const auto hex = [](std::string_view text) {
        // The digest takes a pointer and a length, so the text is viewed as unsigned bytes without
        // being copied.
        const auto d = sha256Digest({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
        return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size())).toHex();
    };
    // Empty input is valid and has a digest of its own.
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// 256-bit vectors of the mnemonic standard's reference set.
struct Vector {
    const char* entropyHex;
    const char* code;
};

// Other tests pick entries 0 and 4 by index, so new vectors belong at the end. In the first one
// all 256 bits are zero: 23 words are index 0, and the last holds three zero bits and the checksum
// byte 102, hence "art".
const Vector kVectors[] = {
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon art"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal "
     "winner thank year wave sausage worth title"},
    {"8080808080808080808080808080808080808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor acoustic avoid "
     "letter advice cage absurd amount doctor acoustic bless"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote"},
    {"68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
     "hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy gospel tennis "
     "maple dilemma loan word shrug inflict delay length"},
    {"9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863",
     "panda eyebrow bullet gorilla call smoke muffin taste mesh discover soft ostrich alcohol speed nation flash "
     "devote level hobby quick inner drive ghost inside"},
    {"066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad",
     "all hour make first leader extend hole alien behind guard gospel lava path output census museum junior mass "
     "reopen famous sing advance salt reform"},
    {"f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
     "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group "
     "space point ten exist slush involve unfold"},
};

TEST(RecoveryCode, EncodesAndDecodesTheReferenceVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.entropyHex);
        const SecureBytes entropy = fromHex(v.entropyHex);
        // Each direction is compared with fixed values. A round trip alone would miss a mistake
        // that encoding and decoding share.
        EXPECT_EQ(encodeRecoveryCode(entropy), QString::fromLatin1(v.code));
        EXPECT_TRUE(decodeRecoveryCode(QString::fromLatin1(v.code)).equals(entropy));
        EXPECT_TRUE(isRecoveryCodeValid(QString::fromLatin1(v.code)));
    }
}

TEST(RecoveryCode, RoundTripsAnyEntropyAndGeneratesValidCodes) {
    // The standard fixes the number sequence of mt19937, so a failure can be repeated on another
    // platform.
    std::mt19937 rng(20240601);  // fixed seed: the same inputs on every run
    for (int round = 0; round < 200; ++round) {
        SecureBytes entropy(kRecoveryEntropySize);
        // Each draw gives 32 bits, of which the cast keeps the lowest 8.
        for (auto& b : entropy)
            b = static_cast<unsigned char>(rng());
        const QString code = encodeRecoveryCode(entropy);
        // The split keeps empty parts, so a doubled blank or one at the end would give more than
        // 24.
        ASSERT_EQ(code.split(QLatin1Char(' ')).size(), 24) << code.toStdString();
        ASSERT_TRUE(decodeRecoveryCode(code).equals(entropy)) << code.toStdString();
    }

    const QString generated = generateRecoveryCode();
    EXPECT_TRUE(isRecoveryCodeValid(generated));
    // Guards against a generator that returns the same code each time; two equal draws of 256 bits
    // do not happen in practice.
    EXPECT_NE(generated, generateRecoveryCode());
}

TEST(RecoveryCode, TypedInputIsNormalisedBeforeDecoding) {
    const QString clean = QString::fromLatin1(kVectors[4].code);
    QString messy = clean.toUpper();
    // Each single blank becomes a run of five characters, among them a tab and a line break, and
    // the run has to shrink to one blank again.
    messy.replace(QStringLiteral(" "), QStringLiteral(" \t\n  "));
    messy = QStringLiteral("  \r\n") + messy + QStringLiteral(" \t");

    EXPECT_EQ(normalizeRecoveryCode(messy), clean);
    // Decodes the untidy text itself, so callers do not have to normalise it first.
    EXPECT_TRUE(decodeRecoveryCode(messy).equals(fromHex(kVectors[4].entropyHex)));
}

TEST(RecoveryCode, RejectsMalformedCodesWithTheFirstErrorInOrder) {
    const QString zeroCode = QString::fromLatin1(kVectors[0].code);
    const QString countText = QStringLiteral("Recovery code must contain exactly 24 words.");
    const QString checksumText = QStringLiteral("Recovery code checksum is invalid.");
    QString withUnknown = zeroCode;
    // Replaces the seven letters of the first "abandon" only. The capital letter shows that the
    // message names the word after lower-casing.
    withUnknown.replace(0, 7, QStringLiteral("Abandonn"));

    struct Case {
        const char* label;
        QString code;
        QString error;
    };
    // To reach a later check a case has to pass the earlier ones: 21 times "abandon" and three
    // more words make 24, so the count is right and "bogus" is reported. In the last case
    // "ability", index 1, sets one entropy bit while "art" still carries the checksum of all
    // zeros.
    const Case cases[] = {
        {"empty", QString(), countText},
        {"blanks only", QStringLiteral("  \t "), countText},
        {"23 words", repeated(QStringLiteral("abandon"), 22) + QStringLiteral(" art"), countText},
        {"25 words", zeroCode + QStringLiteral(" abandon"), countText},
        // The word count is checked before the words.
        {"25 words with an unknown one", QStringLiteral("xyz ") + zeroCode, countText},
        // The unknown word is named as typed after normalisation (lower case).
        {"unknown word", withUnknown, QStringLiteral("Unknown word in recovery code: \"abandonn\"")},
        // The first unknown word wins, and words are checked before the checksum.
        {"two unknown words and a bad checksum",
         repeated(QStringLiteral("abandon"), 21) + QStringLiteral(" bogus foo zoo"),
         QStringLiteral("Unknown word in recovery code: \"bogus\"")},
        // "artefact" is index 103: it differs from "art" (102) only in the checksum bits.
        {"checksum", repeated(QStringLiteral("abandon"), 23) + QStringLiteral(" artefact"), checksumText},
        {"entropy bit flipped",
         QStringLiteral("ability ") + repeated(QStringLiteral("abandon"), 22) + QStringLiteral(" art"), checksumText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeError(c.code), c.error);
        // The check has to answer false for the same codes without letting the exception through.
        EXPECT_FALSE(isRecoveryCodeValid(c.code));
    }
}

TEST(RecoveryCode, EncodeRefusesEntropyThatIsNot32Bytes) {
    // 31 and 33 lie directly beside the accepted size. 16 bytes are valid entropy for a 12-word
    // code in the mnemonic standard, but not here.
    for (std::size_t size : {0u, 16u, 31u, 33u}) {
        SCOPED_TRACE(size);
        try {
            encodeRecoveryCode(SecureBytes(size));
            // Reached only if nothing was thrown. It records the failure and lets the loop go on
            // to the next size.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // Entropy of the wrong size is a caller's mistake and raises a standard exception,
            // whereas a bad code typed by a user raises a FormatException.
            EXPECT_STREQ(e.what(), "Entropy must be exactly 32 bytes for 24-word recovery code.");
        }
    }
}

}  // namespace
}  // namespace lockmere

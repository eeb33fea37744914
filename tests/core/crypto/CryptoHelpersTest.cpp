/*
 * Seals texts, byte buffers and keys with a 32-byte key, opens them again, and pins the base64
 * shape of the results and the exact German error texts. Keys come from a fill byte where a test
 * needs to repeat them and from the random generator where the wrapped key itself is the subject.
 * The failure tests seal one good blob, then alter a single input per case, so the message that
 * comes back can be tied to one check. Hashing, random helpers and strict base64 decoding are
 * tested on their own, since the sealed blobs and their error texts depend on the same encoding
 * rules.
 */
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/VaultCrypto.h"
#include "app/core/errors/Exceptions.h"
#include "tests/support/Failures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lockmere;

namespace {

// All 32 bytes get the same value, so a key can be rebuilt from its number and two different
// numbers give two different keys.
SecureBytes helperKeyOf(unsigned char fill) {
    SecureBytes k(32);
    std::fill(k.begin(), k.end(), fill);
    return k;
}

// Base64 of the blob's bytes with one byte changed.
QString flipByte(const QString& base64, int index) {
    // The change is made on decoded bytes and encoded again, so the result is still well-formed
    // base64 and a failure comes from the authentication, not from the decoder.
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    // XOR with 1 changes the byte whatever its value was. The index must lie inside the decoded
    // bytes, not the longer base64 text.
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

TEST(CryptoHelpers, EncryptDecryptRoundTripWithFreshNonces) {
    const SecureBytes key = helperKeyOf(7);
    const QString text = QString::fromUtf8("Grüße 😀 \x01 end");
    const EncryptedBlob a = encryptString(text, key);
    const EncryptedBlob b = encryptString(text, key);
    // Same text and same key twice: a nonce reused under one key would also make the two
    // ciphertexts equal, which the next line would catch.
    EXPECT_NE(a.iv, b.iv);
    EXPECT_NE(a.ciphertext, b.ciphertext);
    EXPECT_EQ(QByteArray::fromBase64(a.iv.toLatin1()).size(), 12);
    EXPECT_EQ(QByteArray::fromBase64(a.tag.toLatin1()).size(), 16);
    // The ciphertext has the length of the UTF-8 text, without padding and without the tag
    // appended. Here that is 18 bytes for 14 UTF-16 units, because ü and ß take two bytes and the
    // emoji four.
    EXPECT_EQ(QByteArray::fromBase64(a.ciphertext.toLatin1()).size(), text.toUtf8().size());
    EXPECT_EQ(decryptString(a, key), text);
    EXPECT_EQ(decryptString(b, key), text);
}

// Payload-sized ciphertexts are encoded without the toolkit's encoder: the text is still exactly
// its text, for every length of the last group, and opens again.
TEST(CryptoHelpers, LargeCiphertextTextIsTheStandardBase64) {
    const SecureBytes key = helperKeyOf(3);
    // Sizes modulo 3 are 0, 1, 2, 0 and 1, so the text ends without padding, with "==" and with
    // "=". The first four lie around 64 KiB, the last one is above 3 MiB.
    for (const std::size_t size : {std::size_t(65535), std::size_t(65536), std::size_t(65537), std::size_t(65538),
                                   std::size_t(3 * 1024 * 1024 + 1)}) {
        SecureBytes plain(size);
        // The bytes are ASCII letters because decryptUtf8 refuses malformed UTF-8. The i / 251
        // term shifts the pattern by one letter every 251 bytes, so it does not simply repeat
        // every 26 bytes and a block copied to the wrong place shows up.
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = static_cast<unsigned char>('a' + (i * 7 + i / 251) % 26);
        const EncryptedBlob blob = encryptBytes(plain, key);
        // Qt's default decoding skips characters outside the alphabet; with the abort option a
        // stray one fails the test.
        const auto decoded =
            QByteArray::fromBase64Encoding(blob.ciphertext.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded) << size;
        // Encoding the decoded bytes again must give the same text, which also catches wrong
        // padding or leftover bits that a decoder might let pass.
        EXPECT_EQ(QString::fromLatin1(decoded.decoded.toBase64()), blob.ciphertext) << size;
        const SecureBytes back = decryptUtf8(blob.ciphertext, blob.iv, blob.tag, key);
        EXPECT_TRUE(back.equals(plain)) << size;
        // The vault file's form of the same: the text as bytes.
        const EncryptedPayload payload = encryptPayload(plain, key);
        const auto payloadDecoded =
            QByteArray::fromBase64Encoding(payload.data, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(payloadDecoded) << size;
        EXPECT_EQ(payloadDecoded.decoded.toBase64(), payload.data) << size;
        EXPECT_TRUE(decryptUtf8(payload.data, payload.iv, payload.tag, key).equals(plain)) << size;
    }
}

TEST(CryptoHelpers, EmptyPlaintextRoundTrip) {
    const SecureBytes key = helperKeyOf(1);
    const EncryptedBlob blob = encryptString(QString(), key);
    // Qt treats a null and an empty string as equal, so this holds for either form.
    EXPECT_EQ(blob.ciphertext, QString());
    // 16 tag bytes make six groups of three, the last one padded: 6 x 4 = 24 characters.
    EXPECT_EQ(blob.tag.size(), 24);
    EXPECT_EQ(decryptString(blob, key), QString());
    // The tag still authenticates the empty message.
    EXPECT_EQ(test::messageOf<VaultCryptoException>(
                  [&] { decryptString(blob.ciphertext, blob.iv, flipByte(blob.tag, 0), key); }),
              QStringLiteral("Entschlüsselung fehlgeschlagen: Falsches Passwort oder beschädigte Daten."));
}

// Tampering and wrong keys give the fixed texts; malformed inputs give the error's own text.
TEST(CryptoHelpers, DecryptFailures) {
    const SecureBytes key = helperKeyOf(2);
    const EncryptedBlob blob = encryptString(QStringLiteral("geheim"), key);
    const QString fixed = QStringLiteral("Entschlüsselung fehlgeschlagen: Falsches Passwort oder beschädigte Daten.");
    const QString prefix = QStringLiteral("Entschlüsselung fehlgeschlagen: ");
    // C3 opens a two-byte sequence, but 28 is "(" and not a continuation byte.
    const QByteArray invalidUtf8("\xC3\x28", 2);
    // Sealed below the string helpers, because a QString cannot hand over these raw bytes. The tag
    // is genuine, so decryption succeeds and the failure comes from the UTF-8 check behind it.
    const EncryptedBlob badUtf8 = [&] {
        const auto sealed = VaultCrypto::instance().encrypt(SecureBytes::fromByteArray(invalidUtf8), key);
        return EncryptedBlob{QString::fromLatin1(sealed.ciphertext.toBase64()),
                             QString::fromLatin1(sealed.nonce.toBase64()), QString::fromLatin1(sealed.tag.toBase64())};
    }();

    // Rows with a wrong length use well-formed base64, and rows with bad base64 keep the other
    // parts intact, so one check answers per row. "geheim" gives 8 characters, and replacing the
    // last four keeps that length. The 12-byte nonce gives 16 characters without "=", so dropping
    // one leaves an incomplete group of three.
    const struct {
        const char* name;
        QString ciphertext, iv, tag;
        // Null stands for the wrong key, which is declared after the table.
        const SecureBytes* key;
        QString expected;
    } cases[] = {
        {"wrong key", blob.ciphertext, blob.iv, blob.tag, nullptr, fixed},
        {"flipped tag byte", blob.ciphertext, blob.iv, flipByte(blob.tag, 15), &key, fixed},
        {"flipped ciphertext byte", flipByte(blob.ciphertext, 0), blob.iv, blob.tag, &key, fixed},
        {"flipped nonce byte", blob.ciphertext, flipByte(blob.iv, 3), blob.tag, &key, fixed},
        {"truncated tag", blob.ciphertext, blob.iv, QString::fromLatin1(QByteArray(12, 'x').toBase64()), &key,
         prefix + "Ungültige Tag-Länge: 12 Bytes (erwartet: 16)"},
        {"short nonce", blob.ciphertext, QString::fromLatin1(QByteArray(8, 'x').toBase64()), blob.tag, &key,
         prefix + "Ungültige Nonce-Länge: 8 Bytes (erwartet: 12)"},
        {"invalid base64 character", blob.ciphertext.chopped(4) + "ab*=", blob.iv, blob.tag, &key,
         prefix + "Ungültige Base64-Daten (ciphertext)"},
        {"missing padding", blob.ciphertext, blob.iv.chopped(1), blob.tag, &key,
         prefix + "Ungültige Base64-Daten (iv)"},
        {"malformed UTF-8 plaintext", badUtf8.ciphertext, badUtf8.iv, badUtf8.tag, &key,
         prefix + "Ungültige UTF-8-Daten"},
    };
    const SecureBytes wrongKey = helperKeyOf(3);
    for (const auto& c : cases) {
        const SecureBytes& k = c.key ? *c.key : wrongKey;
        EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { decryptString(c.ciphertext, c.iv, c.tag, k); }),
                  c.expected)
            << c.name;
    }
    // Key length errors carry the prefix of the operation that was called, so decrypting and
    // encrypting differ in the first word.
    EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { decryptString(blob, SecureBytes(16)); }),
              prefix + "Ungültige Schlüssellänge: 16 Bytes (erwartet: 32)");
    EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { encryptString(QStringLiteral("x"), SecureBytes(31)); }),
              QStringLiteral("Verschlüsselung fehlgeschlagen: Ungültige Schlüssellänge: 31 Bytes (erwartet: 32)"));
}

TEST(CryptoHelpers, WrapAndUnwrapKeys) {
    const SecureBytes vaultKey = newVaultKey();
    const SecureBytes kek = helperKeyOf(9);
    ASSERT_EQ(vaultKey.size(), 32u);
    const EncryptedBlob wrapped = wrapKey(vaultKey, kek);
    // Base64 sizes for 32, 12 and 16 bytes: 11, 4 and 6 groups of four characters.
    EXPECT_EQ(wrapped.ciphertext.size(), 44);
    EXPECT_EQ(wrapped.iv.size(), 16);
    EXPECT_EQ(wrapped.tag.size(), 24);
    EXPECT_TRUE(unwrapKey(wrapped, kek).equals(vaultKey));

    // A wrong wrapping key and a damaged tag share this text; malformed base64 below keeps its own
    // cause after the prefix.
    const QString fixed = QStringLiteral("Key-Unwrapping fehlgeschlagen: Ungültiger Schlüssel oder Code.");
    EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { unwrapKey(wrapped, helperKeyOf(8)); }), fixed);
    EXPECT_EQ(test::messageOf<VaultCryptoException>(
                  [&] { unwrapKey(wrapped.ciphertext, wrapped.iv, flipByte(wrapped.tag, 5), kek); }),
              fixed);
    EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { unwrapKey("%%%%", wrapped.iv, wrapped.tag, kek); }),
              QStringLiteral("Key-Unwrapping fehlgeschlagen: Ungültige Base64-Daten (ciphertext)"));
    EXPECT_EQ(test::messageOf<VaultCryptoException>([&] { wrapKey(vaultKey, SecureBytes(0)); }),
              QStringLiteral("Key-Wrapping fehlgeschlagen: Ungültige Schlüssellänge: 0 Bytes (erwartet: 32)"));
}

TEST(CryptoHelpers, Sha256AndRandomHelpers) {
    // SHA-256("abc") from FIPS 180-2.
    EXPECT_EQ(sha256Base64(QStringLiteral("abc")), QStringLiteral("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    const QString ofEmpty = sha256Base64(QString());
    // A 32-byte digest is ten full groups and two bytes over, so 44 characters with exactly one
    // "=".
    EXPECT_EQ(ofEmpty.size(), 44);
    EXPECT_TRUE(ofEmpty.endsWith(QLatin1Char('=')));
    EXPECT_FALSE(ofEmpty.endsWith(QStringLiteral("==")));
    // The UTF-8 bytes of the text are hashed ("ä" is C3 A4).
    EXPECT_EQ(sha256Base64(QString::fromUtf8("ä")), QStringLiteral("M+bXP+6CkEyNevt43hFU0ejcKg7bCBIOY99bk4XC2cw="));

    EXPECT_EQ(randomBytes32().size(), 32u);
    EXPECT_EQ(newSaltBase64().size(), 44);
    EXPECT_NE(newSaltBase64(), newSaltBase64());
    EXPECT_FALSE(newVaultKey().equals(newVaultKey()));
}

// Accepted is the standard alphabet in complete, padded groups, and the empty text. Missing or
// surplus padding, data after padding, whitespace and the URL-safe "-" and "_" are refused.
TEST(CryptoHelpers, StrictBase64) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},      {"YQ==", true},      {"YWI=", true},  {"YWJj", true},  {"YQ", false},   {"YQ=", false},
        {"Y===", false}, {"YQ==YQ==", false}, {"YW J", false}, {"YW-j", false}, {"YW_j", false}, {"YWJj\n", false},
    };
    for (const auto& c : cases) {
        if (c.valid)
            EXPECT_NO_THROW(decodeBase64Strict(QString::fromLatin1(c.text), "x")) << c.text;
        else
            EXPECT_THROW(decodeBase64Strict(QString::fromLatin1(c.text), "x"), std::runtime_error) << c.text;
    }
    // Kept out of the table because its rows are read as Latin-1, which would turn the two UTF-8
    // bytes of "Ä" into two other characters.
    EXPECT_THROW(decodeBase64Strict(QString::fromUtf8("YWÄj"), "x"), std::runtime_error);
}

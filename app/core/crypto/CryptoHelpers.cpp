/*
 * Turns text, bytes and keys into base64 triples of ciphertext, nonce and tag and back again, with
 * VaultCrypto doing the cipher work. Encryption encodes what VaultCrypto returns; decryption
 * strictly decodes the parts that are still base64, opens them and, for text, checks the UTF-8.
 * Decryption errors surface as VaultCryptoException, where a failed authentication becomes
 * wrongPassword and other standard exceptions become corrupt. Large payloads go through one-pass
 * base64 loops that write directly into the final buffer.
 */
#include "app/core/crypto/CryptoHelpers.h"

#include "app/core/crypto/SecureRandom.h"
#include "app/core/crypto/VaultCrypto.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/LargeBlocks.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>

namespace lockmere {

namespace {

// The standard base64 text of `size` bytes at `in`, written to `out` (room for 4 per 3, rounded up).
template <typename Char>
void encodeBase64(const unsigned char* in, qsizetype size, Char* out) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qsizetype i = 0;
    // Three bytes become four 6-bit indexes. The bytes of "Man", 77, 97 and 110, pack to 0x4D616E,
    // which splits into 19, 22, 5 and 46: "TWFu".
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = Char(kAlphabet[v >> 18]);
        *out++ = Char(kAlphabet[(v >> 12) & 63]);
        *out++ = Char(kAlphabet[(v >> 6) & 63]);
        *out++ = Char(kAlphabet[v & 63]);
    }
    // One or two leftover bytes are filled up with zero bits, and "=" marks the missing places:
    // "M" gives "TQ==" and "Ma" gives "TWE=". The second byte is read only when it exists.
    if (const qsizetype rest = size - i) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (rest == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
        *out++ = Char(kAlphabet[v >> 18]);
        *out++ = Char(kAlphabet[(v >> 12) & 63]);
        *out++ = rest == 2 ? Char(kAlphabet[(v >> 6) & 63]) : Char('=');
        *out++ = Char('=');
    }
}

// A payload's ciphertext (megabytes) is encoded straight into its text, without the byte array
// of base64 in between; the same text as the toolkit's encoding.
constexpr qsizetype kDirectFrom = 64 * 1024;

QString b64(const QByteArray& bytes) {
    if (bytes.size() < kDirectFrom)
        return QString::fromLatin1(bytes.toBase64());
    // The length is exact, so the encoder fills every uninitialized place: 65,536 bytes need
    // 21,846 groups, or 87,384 characters.
    QString text((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    // The advice has to come before the encoder writes, because the pages are first touched there.
    adviseLargeBlock(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    encodeBase64(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                 reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// Same split by size as b64, but with one byte per character instead of two, which halves the
// memory of a large ciphertext text.
QByteArray b64Bytes(const QByteArray& bytes) {
    if (bytes.size() < kDirectFrom)
        return bytes.toBase64();
    QByteArray text((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    adviseLargeBlock(text.data(), static_cast<std::size_t>(text.size()));
    encodeBase64(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), text.data());
    return text;
}

EncryptedBlob seal(const unsigned char* data, std::size_t size, const SecureBytes& key) {
    // The nonce comes out of encrypt together with the tag, so callers have no way to pass in one
    // of their own.
    VaultCrypto::Sealed sealed = VaultCrypto::instance().encrypt(data, size, key);
    return EncryptedBlob{b64(sealed.ciphertext), b64(sealed.nonce), b64(sealed.tag)};
}

SecureBytes openDecoded(const QByteArray& ct, const QString& iv, const QString& tag, const SecureBytes& key) {
    // The labels end up in the error text and tell which part was malformed. Such an error is
    // reported as corrupt, not as a wrong password, because no decryption was tried.
    const QByteArray nonce = decodeBase64Strict(iv, "iv");
    const QByteArray mac = decodeBase64Strict(tag, "tag");
    return VaultCrypto::instance().decrypt(ct, nonce, mac, key);
}

template <typename Text>
SecureBytes open(const Text& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return openDecoded(decodeBase64Strict(ciphertext, "ciphertext"), iv, tag, key);
}

QString errorTextOf(const std::exception& e) { return errorText(e); }

}  // namespace

SecureBytes randomBytes32() { return secureRandom().bytes(32); }

// The 32 random bytes give a text of 44 characters.
QString newSaltBase64() { return QString::fromLatin1(randomBytes32().toBase64()); }

SecureBytes newVaultKey() { return secureRandom().bytes(VaultCrypto::kKeyLength); }

EncryptedBlob encryptString(const QString& plaintext, const SecureBytes& key) {
    try {
        SecureBytes buffer = utf8Bytes(plaintext);  // zero-filled when it goes out of scope, also on error
        return seal(buffer.data(), buffer.size(), key);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Verschlüsselung fehlgeschlagen: ") + errorTextOf(e));
    }
}

EncryptedBlob encryptBytes(const SecureBytes& utf8, const SecureBytes& key) {
    try {
        return seal(utf8.data(), utf8.size(), key);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Verschlüsselung fehlgeschlagen: ") + errorTextOf(e));
    }
}

EncryptedPayload encryptPayload(const SecureBytes& utf8, const SecureBytes& key) {
    try {
        // Calls encrypt directly instead of seal, because the ciphertext stays a byte array here
        // while nonce and tag become QStrings.
        VaultCrypto::Sealed sealed = VaultCrypto::instance().encrypt(utf8.data(), utf8.size(), key);
        return EncryptedPayload{b64Bytes(sealed.ciphertext), b64(sealed.nonce), b64(sealed.tag)};
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Verschlüsselung fehlgeschlagen: ") + errorTextOf(e));
    }
}

namespace {

// A ciphertext already decoded from base64, in place of the base64 text the others take.
struct Decoded {
    // A type of its own is needed because a plain QByteArray already means base64 text to these
    // templates. The reference is good only for the duration of the call, so it must not be kept.
    const QByteArray& bytes;
};

SecureBytes open(const Decoded& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return openDecoded(ciphertext.bytes, iv, tag, key);
}

template <typename Text>
SecureBytes decryptUtf8Of(const Text& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    try {
        SecureBytes plain = open(ciphertext, iv, tag, key);
        // Checked before the bytes leave, so callers may treat them as valid UTF-8. The exception
        // is thrown inside the try block and therefore comes out as corrupt.
        if (!QUtf8StringView(plain.chars(), static_cast<qsizetype>(plain.size())).isValidUtf8())
            throw std::runtime_error("Ungültige UTF-8-Daten");
        return plain;
    } catch (const AuthenticationFailed&) {
        // A failed tag check cannot tell a wrong key from altered data, so the message names both
        // causes while the kind is wrongPassword.
        throw VaultCryptoException(
            QStringLiteral("Entschlüsselung fehlgeschlagen: Falsches Passwort oder beschädigte Daten."),
            ErrorKind::wrongPassword);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Entschlüsselung fehlgeschlagen: ") + errorTextOf(e),
                                   ErrorKind::corrupt);
    }
}

template <typename Text>
QString decryptStringOf(const Text& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    try {
        SecureBytes plain = open(ciphertext, iv, tag, key);
        // The decrypted buffer is zeroed on return, but the QString is an ordinary string that
        // does not wipe itself; callers that care have to wipe it or use decryptUtf8.
        return decodeUtf8Strict(plain.chars(), static_cast<qsizetype>(plain.size()));
    } catch (const AuthenticationFailed&) {
        throw VaultCryptoException(
            QStringLiteral("Entschlüsselung fehlgeschlagen: Falsches Passwort oder beschädigte Daten."),
            ErrorKind::wrongPassword);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Entschlüsselung fehlgeschlagen: ") + errorTextOf(e),
                                   ErrorKind::corrupt);
    }
}

}  // namespace

SecureBytes decryptUtf8(const QString& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return decryptUtf8Of(ciphertext, iv, tag, key);
}

SecureBytes decryptUtf8(const QByteArray& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return decryptUtf8Of(ciphertext, iv, tag, key);
}

SecureBytes decryptUtf8Decoded(const QByteArray& ciphertext, const QString& iv, const QString& tag,
                               const SecureBytes& key) {
    // Wrapping the bytes selects the overload of open that skips base64 decoding for the
    // ciphertext; iv and tag are still decoded from text.
    return decryptUtf8Of(Decoded{ciphertext}, iv, tag, key);
}

QString decryptString(const QString& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return decryptStringOf(ciphertext, iv, tag, key);
}

QString decryptString(const QByteArray& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key) {
    return decryptStringOf(ciphertext, iv, tag, key);
}

EncryptedBlob wrapKey(const SecureBytes& key, const SecureBytes& kek) {
    try {
        // The raw key bytes are sealed as they are, without a text encoding in between.
        return seal(key.data(), key.size(), kek);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Key-Wrapping fehlgeschlagen: ") + errorTextOf(e));
    }
}

SecureBytes unwrapKey(const QString& wrapped, const QString& iv, const QString& tag, const SecureBytes& kek) {
    try {
        // No UTF-8 check here, unlike the text functions: key bytes are arbitrary and would
        // usually fail it.
        return open(wrapped, iv, tag, kek);
    } catch (const AuthenticationFailed&) {
        throw VaultCryptoException(QStringLiteral("Key-Unwrapping fehlgeschlagen: Ungültiger Schlüssel oder Code."),
                                   ErrorKind::wrongPassword);
    } catch (const std::exception& e) {
        throw VaultCryptoException(QStringLiteral("Key-Unwrapping fehlgeschlagen: ") + errorTextOf(e),
                                   ErrorKind::corrupt);
    }
}

QString sha256Base64(const QString& text) { return sha256Base64(utf8Bytes(text)); }

QString sha256Base64(const SecureBytes& utf8) {
    // The buffer fits the largest digest OpenSSL supports; SHA-256 fills 32 bytes of it, which
    // gives 44 characters. A failure throws a plain runtime_error, not a VaultCryptoException.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(utf8.data(), utf8.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return b64(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)));
}

namespace {

// Values of the standard base64 alphabet; -1 for every other character.
constexpr std::array<signed char, 128> kBase64Values = [] {
    std::array<signed char, 128> values{};
    // Zero would not do as the default, since it is the value of "A" and unknown characters would
    // decode without an error.
    values.fill(-1);
    for (int i = 0; i < 26; ++i) {
        values[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(i);
        values[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    return values;
}();

// The range check guards the 128-entry table: "ü" is 252 and gives -1 without a lookup.
int base64Value(char16_t c) { return c < 128 ? kBase64Values[c] : -1; }
int base64Value(char c) { return base64Value(static_cast<char16_t>(static_cast<unsigned char>(c))); }

template <typename Char>
QByteArray decodeBase64Of(const Char* in, qsizetype size, const char* what) {
    const auto invalid = [&] { return std::runtime_error(std::string("Ungültige Base64-Daten (") + what + ")"); };
    // Standard alphabet with padding: the length is a multiple of four, and "=" only fills the
    // last one or two places. Decoded straight from the text in one pass (payloads are
    // megabytes); what it accepts is what the strict decoding of the toolkit accepts.
    if (size % 4 != 0)
        throw invalid();
    // Returns before the padding check, which reads the last two characters; from here on there
    // are at least four.
    if (size == 0)
        return {};
    qsizetype padding = 0;
    if (in[size - 1] == Char('='))
        padding = in[size - 2] == Char('=') ? 2 : 1;
    // "TWFu" gives 3 bytes, "TWE=" 2 and "TQ==" 1.
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    char* o = out.data();
    // A padded last block is kept out of the loop because "=" has the value -1 there. For the same
    // reason, "=" in any earlier block is rejected.
    const qsizetype fullBlocks = (padding ? size - 4 : size) / 4;
    for (qsizetype block = 0; block < fullBlocks; ++block, in += 4) {
        const int a = base64Value(in[0]);
        const int b = base64Value(in[1]);
        const int c = base64Value(in[2]);
        const int d = base64Value(in[3]);
        // A -1 sets the sign bit of the combined value, so one comparison covers all four
        // characters.
        if ((a | b | c | d) < 0)
            throw invalid();
        const auto bits = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *o++ = static_cast<char>(bits >> 16);
        *o++ = static_cast<char>(bits >> 8);
        *o++ = static_cast<char>(bits);
    }
    // The loop has moved the input pointer on to the last block. For "TQ==" the values 19 and 16
    // pack to 0x4D0000, and only the top byte is written, giving "M".
    if (padding) {
        const int a = base64Value(in[0]);
        const int b = base64Value(in[1]);
        const int c = padding == 1 ? base64Value(in[2]) : 0;
        if ((a | b | c) < 0)
            throw invalid();
        const auto bits = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6);
        *o++ = static_cast<char>(bits >> 16);
        if (padding == 1)
            *o++ = static_cast<char>(bits >> 8);
    }
    return out;
}

}  // namespace

QByteArray decodeBase64Strict(const QString& text, const char* what) {
    return decodeBase64Of(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), what);
}

QByteArray decodeBase64Strict(const QByteArray& text, const char* what) {
    return decodeBase64Of(text.constData(), text.size(), what);
}

QString decodeUtf8Strict(const char* data, qsizetype size) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. ConvertInitialBom keeps a leading byte order mark as a character, so the text stays
    // true to the encrypted bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError()) {
        // The partly decoded text may already hold decrypted content, so it is wiped before the
        // exception discards it.
        wipe(text);
        throw std::runtime_error("Ungültige UTF-8-Daten");
    }
    return text;
}

}  // namespace lockmere

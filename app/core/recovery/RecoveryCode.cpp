/*
 * Turns 32 bytes of entropy into a 24-word text and back. Encoding appends a checksum byte and
 * cuts the 264 bits into 11-bit indexes into the word list. Decoding normalises the text, looks up
 * each word, joins the indexes into the same 33 bytes and compares the checksum with one computed
 * anew.
 */
#include "app/core/recovery/RecoveryCode.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/FormatException.h"
#include "app/core/recovery/RecoveryWordList.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace lockmere {

namespace {

constexpr int kBitsPerWord = 11;
// Entropy followed by its checksum byte: 264 bits, exactly 24 words.
constexpr std::size_t kPayloadSize = kRecoveryEntropySize + 1;

unsigned char checksumByte(const unsigned char* entropy) {
    auto digest = sha256Digest({entropy, kRecoveryEntropySize});
    const unsigned char first = digest[0];
    OPENSSL_cleanse(digest.data(), digest.size());
    return first;
}

// Bits count from the top bit of byte 0. Word 1 covers bits 11 to 21: the low five bits of byte 1,
// then the top six of byte 2. Word 23 ends with the eight checksum bits.
int readWordIndex(const SecureBytes& payload, int word) {
    int index = 0;
    for (int bit = word * kBitsPerWord; bit < (word + 1) * kBitsPerWord; ++bit)
        index = (index << 1) | ((payload[bit / 8] >> (7 - bit % 8)) & 1);
    return index;
}

// Inverse of readWordIndex. It only sets bits and never clears them, so the payload must be all
// zero before the first word is written.
void writeWordIndex(SecureBytes& payload, int word, int index) {
    for (int i = 0; i < kBitsPerWord; ++i) {
        const int bit = word * kBitsPerWord + i;
        if ((index >> (kBitsPerWord - 1 - i)) & 1)
            payload[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
    }
}

}  // namespace

std::array<unsigned char, 32> sha256Digest(std::span<const unsigned char> bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

QString generateRecoveryCode() { return encodeRecoveryCode(randomBytes32()); }

QString encodeRecoveryCode(const SecureBytes& entropy) {
    if (entropy.size() != kRecoveryEntropySize)
        throw std::invalid_argument("Entropy must be exactly 32 bytes for 24-word recovery code.");
    SecureBytes payload(kPayloadSize);
    std::copy(entropy.begin(), entropy.end(), payload.begin());
    payload[kRecoveryEntropySize] = checksumByte(entropy.data());

    const auto& words = recoveryWordList();
    QString code;
    // Nine characters a word, 216 in all, leave room for eight letters and a space, so appending
    // need not reallocate and leave pieces of the code in freed memory.
    code.reserve(kRecoveryCodeWords * 9);
    for (int w = 0; w < kRecoveryCodeWords; ++w) {
        if (w > 0)
            code += QLatin1Char(' ');
        const std::string_view word = words[static_cast<std::size_t>(readWordIndex(payload, w))];
        code += QLatin1StringView(word.data(), static_cast<qsizetype>(word.size()));
    }
    return code;
}

QString normalizeRecoveryCode(const QString& text) { return text.toLower().simplified(); }

SecureBytes decodeRecoveryCode(const QString& text) {
    QString normalized = normalizeRecoveryCode(text);
    QStringList parts = normalized.split(QLatin1Char(' '));
    wipe(normalized);
    const auto wipeParts = [&parts] {
        for (QString& part : parts)
            wipe(part);
    };
    // Empty input fails here too: splitting an empty string gives one empty part, not none.
    if (parts.size() != kRecoveryCodeWords) {
        wipeParts();
        throw FormatException(QStringLiteral("Recovery code must contain exactly 24 words."));
    }

    SecureBytes payload(kPayloadSize);
    for (int w = 0; w < kRecoveryCodeWords; ++w) {
        QByteArray utf8 = parts[w].toUtf8();
        const auto index = recoveryWordIndex(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        wipe(utf8);
        if (!index) {
            // Built before wipeParts, which destroys the word the message quotes.
            const QString message = QStringLiteral("Unknown word in recovery code: \"%1\"").arg(parts[w]);
            wipeParts();
            throw FormatException(message);
        }
        writeWordIndex(payload, w, *index);
    }
    wipeParts();

    SecureBytes entropy(payload.data(), kRecoveryEntropySize);
    // With eight checksum bits, a wrong code made of listed words still passes about once in 256
    // times.
    if (payload[kRecoveryEntropySize] != checksumByte(entropy.data()))
        throw FormatException(QStringLiteral("Recovery code checksum is invalid."));
    return entropy;
}

bool isRecoveryCodeValid(const QString& text) {
    try {
        // Decodes in full and drops the result; any exception counts as invalid, even a failed
        // digest.
        decodeRecoveryCode(text);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace lockmere

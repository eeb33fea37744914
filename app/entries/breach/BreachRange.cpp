/*
 * Finds how often a password occurs in leaks while only part of its hash is meant to be sent:
 * rangeKeyOf hashes it with sha1Hex and cuts the text in two, and parseRangeResponse searches the
 * answer for the second part. Size, encoding and line count of the answer are checked in that
 * order before countOnLine sees a line.
 */
#include "app/entries/breach/BreachRange.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace lockmere {

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// "<35 hex>:<1..12 digits>" after trimming; the count when the hash part is `suffix`, else none.
std::optional<qint64> countOnLine(QStringView line, QStringView suffix) {
    constexpr qsizetype kSuffixLength = 35;
    constexpr qsizetype kMaxDigits = 12;
    line = line.trimmed();
    // The first colon must sit at index 35 and something must follow it: 36 characters mean an
    // empty number, 37 a one-digit one. A second colon ends up in the number and fails the digit
    // test.
    if (line.isEmpty() || line.indexOf(u':') != kSuffixLength || line.size() == kSuffixLength + 1)
        return std::nullopt;
    const QStringView hash = line.left(kSuffixLength);
    const QStringView number = line.mid(kSuffixLength + 1);
    if (number.size() > kMaxDigits)
        return std::nullopt;
    for (QChar c : hash) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    for (QChar c : number) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    if (hash.compare(suffix, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    bool ok = false;
    // Twelve digits reach at most 999,999,999,999, far inside qint64, so this conversion cannot
    // overflow.
    const qint64 count = number.toLongLong(&ok);
    return ok ? count : 0;
}

}  // namespace

QString sha1Hex(const unsigned char* data, std::size_t size) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, EVP_sha1(), nullptr) != 1 || length != 20)
        throw std::runtime_error("SHA-1 nicht verfügbar");
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    QString hex(2 * static_cast<qsizetype>(length), Qt::Uninitialized);
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = QChar(kHex[digest[i] >> 4]);
        hex[2 * i + 1] = QChar(kHex[digest[i] & 0x0F]);
    }
    OPENSSL_cleanse(digest.data(), digest.size());
    return hex;
}

RangeKey rangeKeyOf(const QString& password) {
    SecureBytes bytes = utf8Bytes(password);
    QString hash = sha1Hex(bytes).toUpper();
    bytes.clear();
    // left and mid make strings of their own here, so wiping the full hash leaves both parts
    // intact.
    RangeKey key{hash.left(5), hash.mid(5)};
    wipe(hash);
    return key;
}

qint64 parseRangeResponse(QByteArrayView answer, QStringView suffix) {
    if (answer.size() > kRangeMaxBytes)
        return -1;
    QString text;
    try {
        text = decodeUtf8Strict(answer.data(), answer.size());
    } catch (const std::exception&) {
        return -1;
    }
    if (text.count(u'\n') + 1 > kRangeMaxLines)
        return -1;
    // The first line that holds the suffix decides; later duplicates are not read.
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        if (const std::optional<qint64> count = countOnLine(line, suffix))
            return *count;
    }
    return 0;
}

}  // namespace lockmere

#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace lockmere {

// Bounds of one answer of the password-range service, checked while it downloads and again
// before it is searched.
inline constexpr qint64 kRangeMaxBytes = 1'048'576;
inline constexpr qint64 kRangeMaxLines = 50'000;

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal characters. The digest bytes are
// zero-filled once formatted.
QString sha1Hex(const unsigned char* data, std::size_t size);
inline QString sha1Hex(const SecureBytes& bytes) { return sha1Hex(bytes.data(), bytes.size()); }

// What of a password's SHA-1 hash is sent (the first 5 upper-case hexadecimal characters) and
// what is looked for in the answer (the other 35).
struct RangeKey {
    QString prefix;
    QString suffix;
};
// The key of a password. The password's UTF-8 bytes and the full hash text are wiped before
// returning; the caller wipes the suffix when done.
RangeKey rangeKeyOf(const QString& password);

// Count of `suffix` (35 upper-case hexadecimal characters) in a range answer: the number after
// its line, 0 when no well-formed line holds it, -1 when the answer is larger than
// kRangeMaxBytes, splits into more than kRangeMaxLines pieces at its line feeds, or is not
// valid UTF-8. Lines are "<35 hex>:<1 to 12 digits>", surrounding white space (a carriage
// return too) ignored; a line of any other form is skipped.
qint64 parseRangeResponse(QByteArrayView answer, QStringView suffix);

}  // namespace lockmere

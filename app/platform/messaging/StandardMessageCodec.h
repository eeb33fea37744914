#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lockmere {

// The value encoding of the messages exchanged with the native shell program on named
// channels: one type byte, then the value. Only the values the channels of this program carry
// are handled: null and UTF-8 text (type 7, length as 1 byte below 254, else 254 + 16-bit or
// 255 + 32-bit little-endian length, then the bytes).
class StandardMessageCodec {
public:
    static QByteArray encodeNull();
    static QByteArray encodeText(const QString& text);

    // The text of a message that holds exactly one text value; none for anything else
    // (null, other types, truncated or trailing bytes, invalid UTF-8).
    static std::optional<QString> decodeText(const QByteArray& message);
};

}  // namespace lockmere

/*
 * Writes a null or a text as one message and reads a text message back. Decoding checks the type
 * byte, then the length, then the UTF-8, and gives none at the first mismatch. writeSize and
 * readSize mirror each other, so a change to one needs the same change in the other.
 */
#include "app/platform/messaging/StandardMessageCodec.h"

#include <QStringDecoder>

namespace lockmere {

namespace {

constexpr char kNull = 0;
constexpr char kText = 7;

// Takes the shortest form that fits: 253 is the single byte 253, 254 becomes 254, 254, 0, and 300
// (0x012c) becomes 254, 44, 1.
void writeSize(QByteArray& out, quint32 size) {
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        out.append(char(size & 0xff));
        out.append(char((size >> 8) & 0xff));
    } else {
        out.append(char(255));
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char((size >> shift) & 0xff));
    }
}

// Reads a size at `pos` and advances it; none when the message ends too early.
std::optional<quint32> readSize(const QByteArray& in, qsizetype& pos) {
    if (pos >= in.size())
        return std::nullopt;
    // Without the cast, bytes from 128 up could be negative and pass for one-byte sizes.
    const auto first = quint8(in[pos++]);
    int extra = first < 254 ? 0 : (first == 254 ? 2 : 4);
    if (extra == 0)
        return first;
    if (in.size() - pos < extra)
        return std::nullopt;
    quint32 size = 0;
    for (int i = 0; i < extra; ++i)
        size |= quint32(quint8(in[pos + i])) << (8 * i);
    pos += extra;
    return size;
}

}  // namespace

QByteArray StandardMessageCodec::encodeNull() { return QByteArray(1, kNull); }

QByteArray StandardMessageCodec::encodeText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 6);
    out.append(kText);
    writeSize(out, quint32(utf8.size()));
    out.append(utf8);
    return out;
}

std::optional<QString> StandardMessageCodec::decodeText(const QByteArray& message) {
    if (message.isEmpty() || message[0] != kText)
        return std::nullopt;
    qsizetype pos = 1;
    const auto size = readSize(message, pos);
    if (!size || quint64(message.size() - pos) != *size)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString runs the conversion, which replaces bad bytes instead of
    // failing; hasError tells something only afterwards.
    QString text = decoder.decode(QByteArrayView(message).sliced(pos));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace lockmere

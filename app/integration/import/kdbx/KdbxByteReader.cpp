/*
 * Reads integers and byte ranges from a file in little-endian order. A read checks its length
 * first and moves the position last, so one that throws leaves the cursor where it was.
 */
#include "app/integration/import/kdbx/KdbxByteReader.h"

#include "app/integration/import/kdbx/KdbxReaderError.h"

namespace lockmere {

void KdbxByteReader::need(qint64 count) const {
    // A negative count, possible when a length was read as signed, is refused too. Comparing with
    // what remains avoids adding the count to the position, which could overflow.
    if (count < 0 || count > remaining())
        throw KdbxReaderError::corrupted(QStringLiteral("unerwartetes Dateiende"));
}

std::uint8_t KdbxByteReader::u8() {
    need(1);
    return static_cast<std::uint8_t>(bytes_[pos_++]);
}

std::uint16_t KdbxByteReader::u16() {
    need(2);
    std::uint16_t value = 0;
    for (int i = 1; i >= 0; --i)
        value = static_cast<std::uint16_t>(value << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]));
    pos_ += 2;
    return value;
}

std::uint32_t KdbxByteReader::u32() {
    need(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]);
    pos_ += 4;
    return value;
}

std::uint64_t KdbxByteReader::u64() {
    need(8);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]);
    pos_ += 8;
    return value;
}

std::int32_t KdbxByteReader::i32() { return static_cast<std::int32_t>(u32()); }

// The view points into the caller's buffer and is valid only as long as that buffer is.
QByteArrayView KdbxByteReader::take(qint64 count) {
    need(count);
    const QByteArrayView view = bytes_.sliced(pos_, static_cast<qsizetype>(count));
    pos_ += static_cast<qsizetype>(count);
    return view;
}

QByteArray leUint64(std::uint64_t value) {
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

QByteArray leUint32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

}  // namespace lockmere

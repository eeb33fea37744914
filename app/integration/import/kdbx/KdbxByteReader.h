#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace lockmere {

// Little-endian cursor over file bytes. Reading past the end throws a `corrupted`
// KdbxReaderError, so every length read from the file is checked against what is left before
// anything is copied.
class KdbxByteReader {
public:
    explicit KdbxByteReader(QByteArrayView bytes, qsizetype offset = 0) : bytes_(bytes), pos_(offset) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int32_t i32();
    // A view of the next `count` bytes.
    QByteArrayView take(qint64 count);

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

private:
    void need(qint64 count) const;

    QByteArrayView bytes_;
    qsizetype pos_;
};

// Little-endian encodings for the values the reader checks against (block indexes, sizes).
QByteArray leUint64(std::uint64_t value);
QByteArray leUint32(std::uint32_t value);

}  // namespace lockmere

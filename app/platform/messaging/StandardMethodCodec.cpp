/*
 * Turns JSON values into bytes and back, and frames them as method calls and replies. The encoders
 * append all parts of a message to one buffer through the recursive write(), and the decoders walk
 * the message with one Reader whose position moves from value to value. Padding before 8-byte and
 * 4-byte numbers counts from the first byte of the whole message, so parts must not be encoded or
 * decoded separately and joined later. Each decoder ends by asking whether the reader stands at
 * the end.
 */
#include "app/platform/messaging/StandardMethodCodec.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>

namespace lockmere::standard_codec {

namespace {

// These numbers are the type bytes in the message, so both sides must agree on them. The Int32,
// Int64 and Float64 lists are only read here: write() sends every JSON array as kList.
enum Type : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
};

void writeMethodSize(QByteArray& out, quint32 size) {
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

// Copies the value's bytes as they lie in memory, so the width of T is the width in the message;
// callers pass fixed-width types.
template <typename T>
void writeLittle(QByteArray& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));  // the platforms this runs on are little-endian
    out.append(raw, sizeof(T));
}

// Pads up to a multiple of `alignment` in the whole buffer. A double alone has its type at offset
// 0, zeros at 1 to 7 and its value at 8; behind a reply's status byte the type is at 1 and the
// value still at 8.
void align(QByteArray& out, int alignment) {
    while (out.size() % alignment != 0)
        out.append(char(0));
}

// The size counts UTF-8 bytes, not characters: "ä" is written as 7, 2 and two bytes. Map keys and
// method names go through here too and so carry a type byte.
void writeText(QByteArray& out, const std::string& utf8) {
    out.append(char(kString));
    writeMethodSize(out, quint32(utf8.size()));
    out.append(utf8.data(), qsizetype(utf8.size()));
}

void write(QByteArray& out, const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
        // A discarded value, the library's mark for a failed parse, has no encoding of its own and
        // is sent as null.
        case Value::value_t::discarded:
            out.append(char(kNull));
            break;
        case Value::value_t::boolean:
            out.append(char(value.get<bool>() ? kTrue : kFalse));
            break;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned: {
            const qint64 number = value.get<qint64>();
            // 2147483647 still goes out as 4 bytes, 2147483648 as 8. The reader turns both widths
            // into JSON integers, so the width is lost on decoding.
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
                out.append(char(kInt32));
                writeLittle(out, qint32(number));
            } else {
                out.append(char(kInt64));
                writeLittle(out, number);
            }
            break;
        }
        case Value::value_t::number_float:
            out.append(char(kFloat64));
            // The padding comes after the type byte, just where the reader skips it; the other
            // order would shift the number.
            align(out, 8);
            writeLittle(out, value.get<double>());
            break;
        case Value::value_t::string:
            writeText(out, value.get_ref<const std::string&>());
            break;
        case Value::value_t::array:
            out.append(char(kList));
            writeMethodSize(out, quint32(value.size()));
            for (const Value& item : value)
                write(out, item);
            break;
        case Value::value_t::object:
            out.append(char(kMap));
            writeMethodSize(out, quint32(value.size()));
            // The ordered JSON type keeps insertion order, so entries are written in the order in
            // which they were added.
            for (const auto& [key, item] : value.items()) {
                writeText(out, key);
                write(out, item);
            }
            break;
        case Value::value_t::binary:
            out.append(char(kUint8List));
            writeMethodSize(out, quint32(value.get_binary().size()));
            out.append(reinterpret_cast<const char*>(value.get_binary().data()), qsizetype(value.get_binary().size()));
            break;
    }
}

// Reads values from one message; every read checks the bytes that are left.
class Reader {
public:
    // Alignment counts from the start of `in`; reading starts at `start`.
    explicit Reader(QByteArrayView in, qsizetype start = 0) : in_(in), pos_(start) {}

    // Reading a value stops at its last byte without looking further; this is how the decoders
    // notice trailing bytes.
    bool atEnd() const { return pos_ == in_.size(); }

    // Reads one value at the current position and calls itself for items of lists and maps. After
    // none the position may be in the middle of a value, so the reader must not be used further.
    std::optional<Value> value(int depth) {
        // The outermost value has depth 0, so depth 64 is still read and 65 refused. The limit
        // keeps a deeply nested message from using up the stack.
        if (depth > kMaxDepth)
            return std::nullopt;
        const auto type = byte();
        if (!type)
            return std::nullopt;
        switch (*type) {
            case kNull:
                return Value(nullptr);
            case kTrue:
                return Value(true);
            case kFalse:
                return Value(false);
            case kInt32:
                if (auto v = little<qint32>())
                    return Value(*v);
                return std::nullopt;
            case kInt64:
                if (auto v = little<qint64>())
                    return Value(*v);
                return std::nullopt;
            case kFloat64:
                if (!skipAlignment(8))
                    return std::nullopt;
                if (auto v = little<double>())
                    return Value(*v);
                return std::nullopt;
            case kString:
                if (auto text = string())
                    return Value(*text);
                return std::nullopt;
            case kUint8List: {
                // length() has checked that this many bytes are left, so the range copied below
                // stays within the message.
                const auto size = length(1);
                if (!size)
                    return std::nullopt;
                Value::binary_t bytes(std::vector<std::uint8_t>(in_.begin() + pos_, in_.begin() + pos_ + *size));
                pos_ += *size;
                return Value::binary(std::move(bytes));
            }
            case kInt32List:
                return numberList<qint32>(4);
            case kInt64List:
                return numberList<qint64>(8);
            case kFloat64List:
                return numberList<double>(8);
            case kList: {
                const auto count = length(1);  // every item takes at least one byte
                if (!count)
                    return std::nullopt;
                Value list = Value::array();
                for (quint32 i = 0; i < *count; ++i) {
                    auto item = value(depth + 1);
                    if (!item)
                        return std::nullopt;
                    list.push_back(std::move(*item));
                }
                return list;
            }
            case kMap: {
                // An entry takes at least three bytes (key type, key size, value type), so two per
                // entry is a loose first bound: a count of 5 with 9 bytes left fails at once. The
                // reads in the loop catch the rest.
                const auto count = length(2);
                if (!count)
                    return std::nullopt;
                Value map = Value::object();
                for (quint32 i = 0; i < *count; ++i) {
                    const auto keyType = byte();
                    if (!keyType || *keyType != kString)
                        return std::nullopt;  // only text keys are carried
                    auto key = string();
                    if (!key)
                        return std::nullopt;
                    auto item = value(depth + 1);
                    if (!item)
                        return std::nullopt;
                    // A repeated key overwrites the earlier value but keeps the place of its first
                    // appearance.
                    map[*key] = std::move(*item);
                }
                return map;
            }
            default:
                return std::nullopt;
        }
    }

    // Expects the type byte to be consumed already. The decoder only checks the UTF-8; the
    // returned text is a copy of the original bytes.
    std::optional<std::string> string() {
        const auto size = length(1);
        if (!size)
            return std::nullopt;
        const QByteArrayView bytes = in_.sliced(pos_, *size);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder converts only when its result is turned into a QString. Without this
        // otherwise unused variable, hasError would have nothing to report.
        [[maybe_unused]] const QString checked = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        pos_ += *size;
        return std::string(bytes.data(), std::size_t(bytes.size()));
    }

private:
    std::optional<quint8> byte() {
        if (pos_ >= in_.size())
            return std::nullopt;
        return quint8(in_[pos_++]);
    }

    // A size prefix whose `unit`-byte elements must all be present.
    std::optional<quint32> length(quint32 unit) {
        const auto first = byte();
        if (!first)
            return std::nullopt;
        quint32 size = *first;
        const int extra = *first < 254 ? 0 : (*first == 254 ? 2 : 4);
        if (extra) {
            if (in_.size() - pos_ < extra)
                return std::nullopt;
            size = 0;
            for (int i = 0; i < extra; ++i)
                size |= quint32(quint8(in_[pos_ + i])) << (8 * i);
            pos_ += extra;
        }
        // The product is taken in 64 bits, so a large 32-bit size cannot wrap around and pass.
        // Checking here means a false size is refused before memory is reserved or a loop is run
        // for it.
        if (quint64(size) * unit > quint64(in_.size() - pos_))
            return std::nullopt;
        return size;
    }

    // Counterpart of align(): from position 1 it moves to 8, from 8 it stays. The skipped bytes
    // are not looked at.
    bool skipAlignment(int alignment) {
        while (pos_ % alignment != 0) {
            if (pos_ >= in_.size())
                return false;
            ++pos_;
        }
        return true;
    }

    template <typename T>
    std::optional<T> little() {
        if (in_.size() - pos_ < qsizetype(sizeof(T)))
            return std::nullopt;
        T value;
        // memcpy works at any address, while the view's data need not be aligned for T in memory
        // even when the offset in the message is.
        std::memcpy(&value, in_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }

    // Padding follows the count, even for an empty list. An int32 list of two at offset 0 has its
    // count at 1, padding at 2 and 3, and its numbers at 4 and 8.
    template <typename T>
    std::optional<Value> numberList(int alignment) {
        const auto count = length(1);
        // length(1) can only check one byte per element, as the padding is not yet known; the
        // exact check has to wait until it is skipped.
        if (!count || !skipAlignment(alignment) || quint64(*count) * sizeof(T) > quint64(in_.size() - pos_))
            return std::nullopt;
        Value list = Value::array();
        // Needs no check for none, because the bytes of all elements were found to be there above.
        for (quint32 i = 0; i < *count; ++i)
            list.push_back(*little<T>());
        return list;
    }

    // A view that owns nothing: the message must outlive the reader. Returned values hold copies
    // and do not depend on it.
    QByteArrayView in_;
    qsizetype pos_;
};

std::optional<QString> optionalText(const Value& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

}  // namespace

QByteArray encodeValue(const Value& value) {
    QByteArray out;
    write(out, value);
    return out;
}

std::optional<Value> decodeValue(QByteArrayView message) {
    Reader reader(message);
    auto value = reader.value(0);
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

// For the method "go" the name takes offsets 0 to 3; a double as arguments then has its type at 4,
// padding at 5 to 7 and its value at 8.
QByteArray encodeMethodCall(const QString& method, const Value& arguments) {
    QByteArray out;
    writeText(out, method.toStdString());
    write(out, arguments);
    return out;
}

std::optional<MethodCall> decodeMethodCall(QByteArrayView message) {
    Reader reader(message);
    auto method = reader.value(0);
    if (!method || !method->is_string())
        return std::nullopt;
    // Continues behind the name with the same reader, which keeps the offsets for alignment right.
    auto arguments = reader.value(0);
    if (!arguments || !reader.atEnd())
        return std::nullopt;
    return MethodCall{QString::fromStdString(method->get<std::string>()), std::move(*arguments)};
}

// The leading 0 marks success and is part of the buffer before the result is written, so it counts
// for the padding.
QByteArray encodeSuccess(const Value& result) {
    QByteArray out(1, char(0));
    write(out, result);
    return out;
}

QByteArray encodeError(const QString& code, const std::optional<QString>& message, const Value& details) {
    QByteArray out(1, char(1));
    writeText(out, code.toStdString());
    // No message is sent as null, which decodeEnvelope turns back into none; an empty message
    // stays an empty text.
    write(out, message ? Value(message->toStdString()) : Value(nullptr));
    write(out, details);
    return out;
}

std::optional<Envelope> decodeEnvelope(QByteArrayView reply) {
    if (reply.isEmpty())
        return std::nullopt;
    // The reader gets the whole reply and starts at 1. Given only the part behind the status byte,
    // it would look for a double at reply offset 9 instead of 8.
    Reader reader(reply, 1);
    Envelope envelope;
    if (reply[0] == 0) {
        auto result = reader.value(0);
        if (!result || !reader.atEnd())
            return std::nullopt;
        envelope.result = std::move(*result);
        return envelope;
    }
    if (reply[0] != 1)
        return std::nullopt;
    auto code = reader.value(0);
    // Each part is read only if the one before it was; a failed read leaves no usable position for
    // the next.
    auto message = code ? reader.value(0) : std::nullopt;
    auto details = message ? reader.value(0) : std::nullopt;
    if (!details || !reader.atEnd() || !code->is_string() || !(message->is_string() || message->is_null()))
        return std::nullopt;
    // An Envelope starts out as a success, so an error has to clear the flag.
    envelope.success = false;
    envelope.code = QString::fromStdString(code->get<std::string>());
    envelope.message = optionalText(*message);
    envelope.details = std::move(*details);
    return envelope;
}

}  // namespace lockmere::standard_codec

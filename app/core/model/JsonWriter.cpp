#include "app/core/model/JsonWriter.h"

#include "app/core/crypto/Wipe.h"

#include <openssl/crypto.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lockmere {

namespace {

// A unit written as it is: no quotation mark, backslash or control character, and for UTF-16
// nothing beyond ASCII (UTF-8 bytes of other characters are written as they are).
template <typename Unit>
inline bool isPlain(Unit unit) {
    const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
    const bool inRange = sizeof(Unit) == 1 || c < 0x80;
    return (c >= 0x20) & (c != '"') & (c != '\\') & inRange;
}

}  // namespace

void cleanseMemory(void* p, std::size_t size) noexcept {
    if (p && size)
        OPENSSL_cleanse(p, size);
}

JsonWriter::JsonWriter(std::size_t reserve) { buffer_.reserve(reserve); }

JsonWriter::~JsonWriter() { cleanseMemory(buffer_.data(), buffer_.size()); }

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMember_.empty()) {
        if (hasMember_.back())
            append(',');
        hasMember_.back() = true;
    }
}

void JsonWriter::beginObject() {
    separate();
    append('{');
    hasMember_.push_back(false);
}

void JsonWriter::endObject() {
    hasMember_.pop_back();
    append('}');
}

void JsonWriter::beginArray() {
    separate();
    append('[');
    hasMember_.push_back(false);
}

void JsonWriter::endArray() {
    hasMember_.pop_back();
    append(']');
}

void JsonWriter::key(std::string_view name) {
    separate();
    escapedUtf8(name);
    append(':');
    afterKey_ = true;
}

void JsonWriter::value(const QString& text) {
    separate();
    // Plain ASCII (nearly every value, and the large base64 texts) is escaped straight from the
    // UTF-16 text; anything else goes through the same UTF-8 conversion as the general
    // serialiser, so that unpaired surrogates come out the same way.
    if (escaped(text.utf16(), static_cast<std::size_t>(text.size())))
        return;
    QByteArray utf8 = text.toUtf8();
    escapedUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    wipe(utf8);
}

void JsonWriter::value(std::string_view utf8) {
    separate();
    escapedUtf8(utf8);
}

template <typename Unit>
bool JsonWriter::escaped(const Unit* text, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = buffer_.size();
    // Room for the text unescaped and both quotation marks; escapes grow it further.
    buffer_.resize(start + size + 2);
    char* out = buffer_.data() + start;
    *out++ = '"';
    for (std::size_t i = 0; i < size; ++i) {
        // Runs of characters that need no escape (the large base64 texts are one run) are checked
        // and copied a block at a time; the loops have no early exit, so the compiler vectorises
        // them.
        constexpr std::size_t kBlock = 32;
        while (i + kBlock <= size) {
            bool plain = true;
            for (std::size_t k = 0; k < kBlock; ++k)
                plain &= isPlain<Unit>(text[i + k]);
            if (!plain)
                break;
            for (std::size_t k = 0; k < kBlock; ++k)
                out[k] = static_cast<char>(text[i + k]);
            out += kBlock;
            i += kBlock;
        }
        if (i == size)
            break;
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            if constexpr (sizeof(Unit) > 1) {
                if (c >= 0x80) {
                    buffer_.resize(start);
                    return false;
                }
            }
            *out++ = static_cast<char>(c);
            continue;
        }
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        std::size_t length = 2;
        switch (c) {
            case '"':
                escape[1] = '"';
                break;
            case '\\':
                escape[1] = '\\';
                break;
            case '\b':
                escape[1] = 'b';
                break;
            case '\f':
                escape[1] = 'f';
                break;
            case '\n':
                escape[1] = 'n';
                break;
            case '\r':
                escape[1] = 'r';
                break;
            case '\t':
                escape[1] = 't';
                break;
            default:
                escape[1] = 'u';
                escape[2] = '0';
                escape[3] = '0';
                escape[4] = kHex[c >> 4];
                escape[5] = kHex[c & 0xF];
                length = 6;
        }
        // The escape is longer than the one unit it stands for: grow the buffer by the difference.
        const std::size_t written = static_cast<std::size_t>(out - buffer_.data());
        buffer_.resize(buffer_.size() + length - 1);
        out = buffer_.data() + written;
        std::memcpy(out, escape, length);
        out += length;
    }
    *out++ = '"';
    return true;
}

void JsonWriter::escapedUtf8(std::string_view utf8) { escaped(utf8.data(), utf8.size()); }

void JsonWriter::value(qint64 number) {
    separate();
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::value(bool flag) {
    separate();
    append(flag ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::value(const Json& json) {
    separate();
    std::string text = json::dump(json);
    append(text);
    wipe(text);
}

SecureBytes JsonWriter::takeSecure() {
    SecureBytes out(buffer_.data(), buffer_.size());
    cleanseMemory(buffer_.data(), buffer_.size());
    buffer_.clear();
    return out;
}

QByteArray JsonWriter::takePublic() {
    QByteArray out(buffer_.data(), static_cast<qsizetype>(buffer_.size()));
    buffer_.clear();
    return out;
}

}  // namespace lockmere

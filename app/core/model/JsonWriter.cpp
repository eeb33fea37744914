#include "app/core/model/JsonWriter.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/LargeBlocks.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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

JsonWriter::JsonWriter(std::size_t reserve) {
    if (reserve)
        grow(reserve);
}

JsonWriter::~JsonWriter() { release(); }

void JsonWriter::grow(std::size_t atLeast) {
    const std::size_t capacity = std::max({atLeast, capacity_ + capacity_ / 2, std::size_t(64)});
    auto* block = static_cast<char*>(std::malloc(capacity));
    if (!block)
        throw std::bad_alloc();
    adviseLargeBlock(block, capacity);
    if (size_)
        std::memcpy(block, data_, size_);
    const std::size_t size = size_;
    release();
    data_ = block;
    size_ = size;
    capacity_ = capacity;
}

void JsonWriter::release() noexcept {
    cleanseMemory(data_, std::max(size_, touched_));
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    touched_ = 0;
}

void JsonWriter::append(std::string_view text) {
    const std::size_t start = size_;
    resize(start + text.size());
    if (!text.empty())
        std::memcpy(data_ + start, text.data(), text.size());
}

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
    const std::size_t start = size_;
    // Room for the text unescaped and both quotation marks; escapes grow it further.
    resize(start + size + 2);
    char* out = data_ + start;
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
                    resize(start);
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
        const std::size_t written = static_cast<std::size_t>(out - data_);
        resize(size_ + length - 1);
        out = data_ + written;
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
    // Large texts change hands without a copy: the wiping holder takes the block, cut to the
    // text (in place). Small ones are copied, so that key-sized texts land in locked memory.
    constexpr std::size_t kAdoptFrom = 4096;
    if (size_ < kAdoptFrom) {
        SecureBytes out(data_, size_);
        release();
        return out;
    }
    if (touched_ > size_)
        cleanseMemory(data_ + size_, touched_ - size_);
    void* block = std::realloc(data_, size_);
    if (block)
        data_ = static_cast<char*>(block);
    SecureBytes out = SecureBytes::adoptMalloced(reinterpret_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    touched_ = 0;
    return out;
}

QByteArray JsonWriter::takePublic() {
    QByteArray out(data_, static_cast<qsizetype>(size_));
    release();
    return out;
}

}  // namespace lockmere

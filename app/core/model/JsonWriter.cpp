#include "app/core/model/JsonWriter.h"

#include "app/core/crypto/Wipe.h"

#include <openssl/crypto.h>

#include <charconv>

namespace lockmere {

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
    // Plain ASCII (nearly every value) is escaped straight from the UTF-16 text; anything else
    // goes through the same UTF-8 conversion as the general serialiser, so that unpaired
    // surrogates come out the same way.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QByteArray utf8 = text.toUtf8();
        escapedUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        wipe(utf8);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    append('"');
    for (const QChar qc : text) {
        const auto c = static_cast<unsigned char>(qc.unicode());
        switch (c) {
            case '"':
                append("\\\"");
                break;
            case '\\':
                append("\\\\");
                break;
            case '\b':
                append("\\b");
                break;
            case '\f':
                append("\\f");
                break;
            case '\n':
                append("\\n");
                break;
            case '\r':
                append("\\r");
                break;
            case '\t':
                append("\\t");
                break;
            default:
                if (c < 0x20) {
                    const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                    append(std::string_view(escape, sizeof escape));
                } else {
                    append(static_cast<char>(c));
                }
        }
    }
    append('"');
}

void JsonWriter::value(std::string_view utf8) {
    separate();
    escapedUtf8(utf8);
}

void JsonWriter::escapedUtf8(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    append('"');
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        append(utf8.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
            case '"':
                append("\\\"");
                break;
            case '\\':
                append("\\\\");
                break;
            case '\b':
                append("\\b");
                break;
            case '\f':
                append("\\f");
                break;
            case '\n':
                append("\\n");
                break;
            case '\r':
                append("\\r");
                break;
            case '\t':
                append("\\t");
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                append(std::string_view(escape, sizeof escape));
            }
        }
    }
    append(utf8.substr(plainFrom));
    append('"');
}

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

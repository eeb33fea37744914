#include "app/core/model/JsonReader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lockmere {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

class Reader {
public:
    Reader(std::string_view text, JsonTreeBuilder& out) : p_(text.data()), end_(text.data() + text.size()), out_(out) {}

    bool run();

private:
    enum class Next { value, key, afterValue };

    // As in the library, a NUL byte where a token would start ends the input.
    bool atEnd() const { return p_ == end_ || *p_ == '\0'; }
    void skipBlank() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }
    bool value();
    bool string(std::string& into);
    bool escapedString(std::string& into);
    bool multiByte(std::string& into);
    bool unicodeEscape(std::string& into);
    bool hex4(std::uint32_t& unit);
    bool number();

    const char* p_;
    const char* end_;
    JsonTreeBuilder& out_;
    // One flag per open container: true for an object.
    std::vector<bool> open_;
};

bool Reader::run() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    Next next = Next::value;
    std::string name;
    for (;;) {
        skipBlank();
        switch (next) {
            case Next::value:
                if (p_ == end_)
                    return false;
                if (*p_ == '{' || *p_ == '[') {
                    const bool object = *p_ == '{';
                    ++p_;
                    object ? out_.start_object(std::size_t(-1)) : out_.start_array(std::size_t(-1));
                    skipBlank();
                    if (p_ < end_ && *p_ == (object ? '}' : ']')) {
                        ++p_;
                        object ? out_.end_object() : out_.end_array();
                        next = Next::afterValue;
                    } else {
                        open_.push_back(object);
                        next = object ? Next::key : Next::value;
                    }
                    break;
                }
                if (!value())
                    return false;
                next = Next::afterValue;
                break;
            case Next::key:
                if (p_ == end_ || *p_ != '"')
                    return false;
                ++p_;
                if (!string(name))
                    return false;
                out_.key(name);
                skipBlank();
                if (p_ == end_ || *p_ != ':')
                    return false;
                ++p_;
                next = Next::value;
                break;
            case Next::afterValue:
                if (open_.empty())
                    return atEnd();
                if (p_ == end_)
                    return false;
                if (*p_ == ',') {
                    ++p_;
                    next = open_.back() ? Next::key : Next::value;
                } else if (*p_ == (open_.back() ? '}' : ']')) {
                    ++p_;
                    open_.back() ? out_.end_object() : out_.end_array();
                    open_.pop_back();
                } else {
                    return false;
                }
                break;
        }
    }
}

bool Reader::value() {
    switch (*p_) {
        case '"': {
            ++p_;
            // Read into the tree's own string: no buffer of the reader ever holds the text.
            Json text(Json::value_t::string);
            if (!string(text.get_ref<std::string&>()))
                return false;
            return out_.value(std::move(text));
        }
        case 't':
            return literal("true") && out_.boolean(true);
        case 'f':
            return literal("false") && out_.boolean(false);
        case 'n':
            return literal("null") && out_.null();
        default:
            return number();
    }
}

bool Reader::string(std::string& into) {
    // Most texts are plain ASCII without escapes: one scan, one copy of exactly their size.
    const char* q = p_;
    while (q < end_) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            break;
        ++q;
    }
    if (q < end_ && *q == '"') {
        into.assign(p_, static_cast<std::size_t>(q - p_));
        p_ = q + 1;
        return true;
    }
    return escapedString(into);
}

bool Reader::escapedString(std::string& into) {
    // The text never decodes longer than it is written: reserving that length up front means
    // the string never grows, so no partial copy is left in a freed block.
    const char* q = p_;
    while (q < end_ && *q != '"')
        q += (*q == '\\') ? 2 : 1;
    if (q >= end_)
        return false;
    into.clear();
    into.reserve(static_cast<std::size_t>(q - p_));
    while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            if (!multiByte(into))
                return false;
            continue;
        }
        if (c != '\\') {
            into.push_back(static_cast<char>(c));
            ++p_;
            continue;
        }
        if (++p_ == end_)
            return false;
        switch (*p_++) {
            case '"':
                into.push_back('"');
                break;
            case '\\':
                into.push_back('\\');
                break;
            case '/':
                into.push_back('/');
                break;
            case 'b':
                into.push_back('\b');
                break;
            case 'f':
                into.push_back('\f');
                break;
            case 'n':
                into.push_back('\n');
                break;
            case 'r':
                into.push_back('\r');
                break;
            case 't':
                into.push_back('\t');
                break;
            case 'u':
                if (!unicodeEscape(into))
                    return false;
                break;
            default:
                return false;
        }
    }
    return false;
}

// One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing above U+10FFFF).
bool Reader::multiByte(std::string& into) {
    const auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const auto lead = at(0);
    std::ptrdiff_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    if (end_ - p_ < length)
        return false;
    if (at(1) < low || at(1) > high)
        return false;
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return false;
    }
    into.append(p_, static_cast<std::size_t>(length));
    p_ += length;
    return true;
}

bool Reader::hex4(std::uint32_t& unit) {
    if (end_ - p_ < 4)
        return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p_[i]);
        if (digit < 0)
            return false;
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    p_ += 4;
    return true;
}

bool Reader::unicodeEscape(std::string& into) {
    std::uint32_t unit = 0;
    if (!hex4(unit))
        return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        std::uint32_t second = 0;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
            return false;
        p_ += 2;
        if (!hex4(second) || second < 0xDC00 || second > 0xDFFF)
            return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
    }
    appendUtf8(into, unit);
    return true;
}

bool Reader::number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative)
        ++p_;
    if (p_ == end_)
        return false;
    if (*p_ == '0') {
        ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
        while (p_ < end_ && isDigit(*p_))
            ++p_;
    } else {
        return false;
    }
    bool fraction = false;
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ < end_ && isDigit(*p_))
            ++p_;
        fraction = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ < end_ && isDigit(*p_))
            ++p_;
        fraction = true;
    }
    // As the library: integers that fit are signed when negative, unsigned otherwise; the rest
    // are floating point, and a value out of the floating-point range is refused.
    if (!fraction) {
        if (negative) {
            std::int64_t v = 0;
            const auto [end, error] = std::from_chars(start, p_, v);
            if (error == std::errc() && end == p_)
                return out_.number_integer(v);
        } else {
            std::uint64_t v = 0;
            const auto [end, error] = std::from_chars(start, p_, v);
            if (error == std::errc() && end == p_)
                return out_.number_unsigned(v);
        }
    }
    double v = 0;
    const auto [end, error] = std::from_chars(start, p_, v);
    if (error != std::errc() || end != p_)
        return false;
    static const std::string kNoText;
    return out_.number_float(v, kNoText);
}

}  // namespace

bool readJson(std::string_view utf8, JsonTreeBuilder& builder) {
    try {
        return Reader(utf8, builder).run();
    } catch (const JsonSyntaxError&) {
        return false;
    }
}

}  // namespace lockmere

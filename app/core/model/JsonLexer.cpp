/*
 * Turns the bytes of JSON strings and numbers into decoded text and typed values, checking the
 * grammar on the way. decodeString first tries a string as one run of plain ASCII; at the first
 * backslash, control character or non-ASCII byte it hands the whole text to escapedString, which
 * uses unicodeEscape and utf8SequenceLength. Numbers are checked for shape before std::from_chars
 * converts them. Nothing is kept between calls: the cursor `p` belongs to the caller, and after a
 * failure it may stand inside the token.
 */
#include "app/core/model/JsonLexer.h"

#include <charconv>
#include <system_error>

namespace lockmere::json_lexer {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Valid digits give 0 to 15, which leaves -1 free to mean that `c` is no hexadecimal digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which unicodeEscape ensures. The lead
// byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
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

bool hex4(const char*& p, const char* end, std::uint32_t& unit) {
    // Must come before the loop, which reads p[0] to p[3] without a check of its own.
    if (end - p < 4)
        return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return false;
        // "00e9" runs through 0, 0, 14 and ends at 14 * 16 + 9 = 233.
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    p += 4;
    return true;
}

// `p` just after "\u".
bool unicodeEscape(const char*& p, const char* end, std::string& into) {
    std::uint32_t unit = 0;
    if (!hex4(p, end, unit))
        return false;
    // A low surrogate is valid only as the second half of a pair, so one that comes first is
    // malformed.
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        std::uint32_t second = 0;
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
            return false;
        p += 2;
        if (!hex4(p, end, second) || second < 0xDC00 || second > 0xDFFF)
            return false;
        // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
    }
    appendUtf8(into, unit);
    return true;
}

bool escapedString(const char*& p, const char* end, std::string& into) {
    const char* q = p;
    // This pass only finds the closing mark, to size the buffer. A backslash takes the next byte
    // with it, so an escaped quotation mark does not end the text.
    while (q < end && *q != '"')
        q += (*q == '\\') ? 2 : 1;
    if (q >= end)
        return false;
    into.clear();
    into.reserve(static_cast<std::size_t>(q - p));
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            ++p;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            const int length = utf8SequenceLength(p, end);
            if (length == 0)
                return false;
            into.append(p, static_cast<std::size_t>(length));
            p += length;
            continue;
        }
        if (c != '\\') {
            into.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        if (++p == end)
            return false;
        // Steps past the escape letter as well, so in the 'u' case `p` already stands where
        // unicodeEscape expects it.
        switch (*p++) {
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
                if (!unicodeEscape(p, end, into))
                    return false;
                break;
            default:
                return false;
        }
    }
    return false;
}

}  // namespace

// Reads the first byte before any length check, so `p` must be before `end`. An ASCII byte also
// gives 0; callers handle those themselves first.
int utf8SequenceLength(const char* p, const char* end) {
    const auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const auto lead = at(0);
    std::ptrdiff_t length = 0;
    // Bounds for the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 values above U+10FFFF. For example, ED A0 80
    // would be U+D800 and fails because A0 is above 9F.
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
        return 0;
    }
    if (end - p < length)
        return 0;
    if (at(1) < low || at(1) > high)
        return 0;
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    }
    return static_cast<int>(length);
}

bool decodeString(const char*& p, const char* end, std::string& into) {
    // Most texts are plain ASCII without escapes: one scan, one copy of exactly their size.
    const char* q = p;
    while (q < end) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            break;
        ++q;
    }
    if (q < end && *q == '"') {
        into.assign(p, static_cast<std::size_t>(q - p));
        p = q + 1;
        return true;
    }
    // `p` has not moved yet, so the slower path decodes the text again from its first character.
    return escapedString(p, end, into);
}

// Needs at least one byte at `p`. The kind set in `out` tells which of its value fields holds the
// result.
bool number(const char*& p, const char* end, Number& out) {
    const char* start = p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return false;
    // A leading zero stands alone: for "01" the scan stops after the 0, and the 1 is left for the
    // caller to reject.
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && isDigit(*p))
            ++p;
    } else {
        return false;
    }
    bool fraction = false;
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
        fraction = true;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
        fraction = true;
    }
    // An integer that overflows its 64-bit type falls through to the floating-point conversion:
    // 18446744073709551615 stays unsigned, while 18446744073709551616 becomes a double. "1e2" has
    // no decimal point but counts as a fraction, so it is floating too.
    if (!fraction) {
        if (negative) {
            const auto [last, error] = std::from_chars(start, p, out.negative);
            if (error == std::errc() && last == p) {
                out.kind = Number::Kind::negative;
                return true;
            }
        } else {
            const auto [last, error] = std::from_chars(start, p, out.nonNegative);
            if (error == std::errc() && last == p) {
                out.kind = Number::Kind::nonNegative;
                return true;
            }
        }
    }
    const auto [last, error] = std::from_chars(start, p, out.floating);
    if (error != std::errc() || last != p)
        return false;
    out.kind = Number::Kind::floating;
    return true;
}

}  // namespace lockmere::json_lexer

#pragma once

// The pieces of JSON text the own readers share (the tree reader and the direct payload
// reader), accepting exactly what the library's parser accepts. Each function starts at `p`,
// moves it past what it read on success and returns false on malformed input.

#include <cstdint>
#include <string>
#include <string_view>

namespace lockmere::json_lexer {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates,
// nothing above U+10FFFF); its length, or 0.
int utf8SequenceLength(const char* p, const char* end);

enum class StringScan { plain, escaped, malformed };

// `p` just after the opening quotation mark. A text without escapes: `text` is its UTF-8 as
// written and `p` moves past the closing mark (plain). A text with an escape is left where it
// is (escaped) for `decodeString`.
inline StringScan scanString(const char*& p, const char* end, std::string_view& text) {
    const char* q = p;
    while (q < end) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"') {
            text = std::string_view(p, static_cast<std::size_t>(q - p));
            p = q + 1;
            return StringScan::plain;
        }
        if (c == '\\')
            return StringScan::escaped;
        if (c < 0x20)
            return StringScan::malformed;
        if (c < 0x80) {
            ++q;
            continue;
        }
        const int length = utf8SequenceLength(q, end);
        if (length == 0)
            return StringScan::malformed;
        q += length;
    }
    return StringScan::malformed;
}

// `p` just after the opening quotation mark: the decoded text into `into`, whose buffer is
// sized once (the text never decodes longer than it is written), so no partial copy of it is
// left in a freed block.
bool decodeString(const char*& p, const char* end, std::string& into);

struct Number {
    // As the library: integers that fit are signed when negative, unsigned otherwise; the rest
    // are floating point.
    enum class Kind { negative, nonNegative, floating } kind = Kind::nonNegative;
    std::int64_t negative = 0;
    std::uint64_t nonNegative = 0;
    double floating = 0;
};

// A number; false also for a value out of the floating-point range.
bool number(const char*& p, const char* end, Number& out);

}  // namespace lockmere::json_lexer

/*
 * Walks a JSON text with one moving pointer and a stack of open containers, handing out values
 * without building a tree. Callers open a container, then alternate nextKey or nextElement with
 * reading or skipping exactly one value until the call returns false, which also pops the
 * container. Strings without escapes are returned as views into the source text, so that text must
 * outlive them. Any mismatch throws GiveUp, after which the cursor stands somewhere inside the
 * text and is not meant to be used further.
 */
#include "app/core/model/JsonCursor.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/JsonLexer.h"
#include "app/platform/text/JsonLimits.h"

#include <cstring>
#include <limits>

namespace lockmere {

// A leading UTF-8 byte order mark is stepped over, but `begin_` stays in front of it, so offsets
// count its three bytes.
JsonCursor::JsonCursor(std::string_view utf8) : begin_(utf8.data()), p_(utf8.data()), end_(utf8.data() + utf8.size()) {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    // `open` refuses to go deeper than this, so pushing a frame in it never reallocates.
    frames_.reserve(json::kMaxDepth);
}

JsonCursor::~JsonCursor() {
    wipe(scratch_);
    wipe(keyScratch_);
}

void JsonCursor::skipBlank() {
    while (p_ < end_ && json_lexer::isBlank(*p_))
        ++p_;
}

char JsonCursor::peek() {
    skipBlank();
    return p_ < end_ ? *p_ : '\0';
}

void JsonCursor::expect(char c) {
    skipBlank();
    if (p_ == end_ || *p_ != c)
        giveUp();
    ++p_;
}

// Once an 'n' is seen, only a full null is acceptable; any other value leaves the position at its
// first character.
bool JsonCursor::takeNull() {
    if (peek() != 'n')
        return false;
    if (end_ - p_ < 4 || std::memcmp(p_, "null", 4) != 0)
        giveUp();
    p_ += 4;
    return true;
}

void JsonCursor::open(bool isObject) {
    // Checked before pushing, so exactly kMaxDepth containers may be open at once.
    if (frames_.size() == static_cast<std::size_t>(json::kMaxDepth))
        giveUp();
    expect(isObject ? '{' : '[');
    frames_.push_back(Frame{isObject, true, 0});
}

void JsonCursor::beginObject() { open(true); }

void JsonCursor::beginArray() { open(false); }

// The innermost open container must be an object, and the value of the previous key must have been
// consumed.
bool JsonCursor::nextKey(std::string_view& key) {
    Frame& frame = frames_.back();
    skipBlank();
    if (p_ == end_)
        giveUp();
    // The closing brace is tested before the comma, so {"a":1,} fails: after the comma a quotation
    // mark is required.
    if (*p_ == '}') {
        ++p_;
        frames_.pop_back();
        return false;
    }
    if (!frame.first)
        expect(',');
    frame.first = false;
    // Counts keys as they appear, repeated ones included; the limit itself is still allowed.
    if (++frame.keys > json::kMaxObjectKeys)
        giveUp();
    expect('"');
    // Keys have their own buffer, so reading a string value does not overwrite an escaped key the
    // caller still holds.
    key = string(keyScratch_);
    expect(':');
    return true;
}

bool JsonCursor::nextElement() {
    Frame& frame = frames_.back();
    skipBlank();
    if (p_ == end_)
        giveUp();
    if (*p_ == ']') {
        ++p_;
        frames_.pop_back();
        return false;
    }
    // In [1,] the comma is taken and true returned; the failure follows when the caller tries to
    // read a value at the bracket.
    if (!frame.first)
        expect(',');
    frame.first = false;
    return true;
}

// `p_` after the opening quotation mark.
std::string_view JsonCursor::string(std::string& scratch) {
    std::string_view text;
    switch (json_lexer::scanString(p_, end_, text)) {
        case json_lexer::StringScan::plain:
            return text;
        case json_lexer::StringScan::escaped:
            // Zero-filled first: the decoding may move the text to a larger buffer.
            wipe(scratch);
            if (!json_lexer::decodeString(p_, end_, scratch))
                giveUp();
            return scratch;
        case json_lexer::StringScan::malformed:
            break;
    }
    giveUp();
}

QString JsonCursor::readString() {
    expect('"');
    const std::string_view text = string(scratch_);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string_view JsonCursor::readStringUtf8() {
    expect('"');
    return string(scratch_);
}

bool JsonCursor::readBool() {
    skipBlank();
    if (end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
        p_ += 4;
        return true;
    }
    if (end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
        p_ += 5;
        return false;
    }
    giveUp();
}

std::optional<qint64> JsonCursor::readFittingInt() {
    skipBlank();
    json_lexer::Number n;
    // The first character is tested up front so that text, brackets or the end of input give up
    // before the number scan.
    if (p_ == end_ || !(*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) || !json_lexer::number(p_, end_, n))
        giveUp();
    switch (n.kind) {
        case json_lexer::Number::Kind::negative:
            return n.negative;
        case json_lexer::Number::Kind::nonNegative:
            // 9223372036854775808 is one too large: it is consumed and gives nullopt, just as 2.5
            // does.
            if (n.nonNegative <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return static_cast<qint64>(n.nonNegative);
            return std::nullopt;
        case json_lexer::Number::Kind::floating:
            break;
    }
    return std::nullopt;
}

void JsonCursor::skipScalar() {
    switch (peek()) {
        case '"':
            ++p_;
            (void)string(scratch_);
            return;
        case 't':
        case 'f':
            (void)readBool();
            return;
        case 'n':
            (void)takeNull();
            return;
        // Everything else must be a number, so the end of the text or a stray bracket gives up
        // here too.
        default:
            (void)readFittingInt();
            return;
    }
}

// Uses the frame stack instead of recursion. For [[],1] the depth rises by two, the inner list
// closes, 1 is skipped as a scalar, and the outer bracket brings the depth back to `base`, which
// ends the loop.
void JsonCursor::skipValue() {
    const std::size_t base = frames_.size();
    for (;;) {
        switch (peek()) {
            case '{':
                beginObject();
                break;
            case '[':
                beginArray();
                break;
            default:
                skipScalar();
                break;
        }
        // On to the next value inside what is being skipped, closing finished containers.
        for (;;) {
            if (frames_.size() == base)
                return;
            std::string_view key;
            // True means another value is waiting, so the outer loop skips it; false means a
            // container just closed, and the depth is checked again.
            if (frames_.back().isObject ? nextKey(key) : nextElement())
                break;
        }
    }
}

std::string_view JsonCursor::containerText() {
    const char c = peek();
    if (c != '{' && c != '[')
        giveUp();
    const char* start = p_;
    skipValue();
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
}

std::string_view JsonCursor::valueText() {
    // Moves past blanks first, so the returned text starts at the value itself.
    peek();
    const char* start = p_;
    skipValue();
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
}

void JsonCursor::resumeArray(std::size_t depth) {
    if (depth == 0 || depth > static_cast<std::size_t>(json::kMaxDepth))
        giveUp();
    // The outer frames are placeholders that only count towards the depth; they are marked as
    // objects whatever the real containers are. With depth 3 there are two of them below the
    // array, whose `first` is false so that a comma is expected next.
    frames_.assign(depth - 1, Frame{true, false, 0});
    frames_.push_back(Frame{false, false, 0});
}

void JsonCursor::skipArrayTo(std::size_t offset) {
    if (frames_.empty() || frames_.back().isObject || offset > static_cast<std::size_t>(end_ - begin_))
        giveUp();
    // Treats the array as closed, so `offset` must lie just behind its closing bracket; only the
    // upper bound is checked.
    frames_.pop_back();
    p_ = begin_ + offset;
}

void JsonCursor::finish() {
    skipBlank();
    // Open containers count as unfinished even when the text is used up.
    if (p_ != end_ || !frames_.empty())
        giveUp();
}

}  // namespace lockmere

/*
 * Drives a JsonTreeBuilder from JSON text with a loop instead of recursion. Reader::run holds the
 * grammar as three states (a value, a key, or what follows a value), while value and number handle
 * the scalars through json_lexer. Reader and builder each keep their own stack of open containers,
 * so every start event the reader sends must be matched by its end event. The first error stops
 * the run, with the builder possibly half filled.
 */
#include "app/core/model/JsonReader.h"

#include "app/core/model/JsonLexer.h"

#include <cstring>
#include <string>
#include <vector>

namespace lockmere {

namespace {

// Holds pointers into the text and a reference to the builder, so both must outlive it.
class Reader {
public:
    Reader(std::string_view text, JsonTreeBuilder& out) : p_(text.data()), end_(text.data() + text.size()), out_(out) {}

    bool run();

private:
    enum class Next { value, key, afterValue };

    // As in the library, a NUL byte where a token would start ends the input.
    bool atEnd() const { return p_ == end_ || *p_ == '\0'; }
    void skipBlank() {
        while (p_ < end_ && json_lexer::isBlank(*p_))
            ++p_;
    }
    bool literal(std::string_view word) {
        // The length is compared first, so memcmp does not read past the end of a cut-off word
        // such as "tru".
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }
    bool value();
    bool string(std::string& into) { return json_lexer::decodeString(p_, end_, into); }
    bool number();

    const char* p_;
    const char* end_;
    JsonTreeBuilder& out_;
    // One flag per open container: true for an object.
    std::vector<bool> open_;
};

bool Reader::run() {
    // Skips a UTF-8 byte order mark, which is accepted only at the very start.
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
                    // An empty container is closed here and never enters open_. After a comma the
                    // loop therefore demands a real key or value, which is why "[1,]" and
                    // "{"a":1,}" are rejected.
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
                // The builder moves the text out of `name`; the next key simply fills it again.
                out_.key(name);
                skipBlank();
                if (p_ == end_ || *p_ != ':')
                    return false;
                ++p_;
                next = Next::value;
                break;
            case Next::afterValue:
                // The outermost value is complete, so only the end of input may follow: "1 2"
                // fails here.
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
                    // `next` stays afterValue, since the closed container is itself a finished
                    // value of its parent.
                    open_.pop_back();
                } else {
                    return false;
                }
                break;
        }
    }
}

// run has already checked that a byte is left, so reading *p_ is valid here.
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
            // A mismatch sends no event to the builder. "truex" passes here, but run then rejects
            // the x.
            return literal("true") && out_.boolean(true);
        case 'f':
            return literal("false") && out_.boolean(false);
        case 'n':
            return literal("null") && out_.null();
        default:
            return number();
    }
}

bool Reader::number() {
    json_lexer::Number n;
    if (!json_lexer::number(p_, end_, n))
        return false;
    switch (n.kind) {
        case json_lexer::Number::Kind::negative:
            return out_.number_integer(n.negative);
        case json_lexer::Number::Kind::nonNegative:
            return out_.number_unsigned(n.nonNegative);
        case json_lexer::Number::Kind::floating:
            break;
    }
    // The builder ignores the number's source text, so one shared empty string serves every call.
    static const std::string kNoText;
    return out_.number_float(n.floating, kNoText);
}

}  // namespace

// Only JsonSyntaxError becomes false; other exceptions, such as std::bad_alloc, reach the caller.
bool readJson(std::string_view utf8, JsonTreeBuilder& builder) {
    try {
        return Reader(utf8, builder).run();
    } catch (const JsonSyntaxError&) {
        return false;
    }
}

}  // namespace lockmere

#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lockmere {

// Reads a JSON text token by token, for readers that build their records straight from the
// text instead of from a tree. It accepts only what the library's parser accepts and keeps the
// parse limits (nesting depth, keys per object); on anything else, and whenever its caller
// meets a value it does not take, it throws GiveUp: such a reader then leaves the text to the
// tree path, which answers with its usual result or error. Texts with escapes are decoded into
// one scratch buffer that is zero-filled before it is reused or freed.
class JsonCursor {
public:
    struct GiveUp {};

    explicit JsonCursor(std::string_view utf8);
    ~JsonCursor();
    JsonCursor(const JsonCursor&) = delete;
    JsonCursor& operator=(const JsonCursor&) = delete;

    // The first character of the next value, after blanks; '\0' at the end of the text.
    char peek();
    // Consumes a null when one comes next.
    bool takeNull();

    void beginObject();
    // The next member's key (valid until the next call), positioned at its value; false once
    // the object is closed.
    bool nextKey(std::string_view& key);
    void beginArray();
    // Positioned at the next element; false once the array is closed.
    bool nextElement();

    QString readString();
    // The string's UTF-8 bytes, escapes decoded (valid until the next call).
    std::string_view readStringUtf8();
    bool readBool();
    // A JSON integer that fits into 64 signed bits; nothing (and the number consumed) for any
    // other number. GiveUp when the value is not a number.
    std::optional<qint64> readFittingInt();
    void skipValue();
    // Skips an object or array and returns its text.
    std::string_view containerText();
    // Skips any value and returns its text.
    std::string_view valueText();
    // Nothing but blanks may follow.
    void finish();

    // For reading one array in pieces on several threads. Bytes from the start of the text to
    // the reading position:
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    // A cursor over the rest of an array from the comma after one of its elements on, nested as
    // deep as that array (`depth` containers, the array included), so that the limits are those
    // of the whole text. nextElement() then reads the elements that follow.
    void resumeArray(std::size_t depth);
    // The rest of the current array was read by another cursor: go on after it, at `offset`.
    void skipArrayTo(std::size_t offset);

private:
    struct Frame {
        bool isObject = false;
        bool first = true;
        std::size_t keys = 0;
    };
    [[noreturn]] static void giveUp() { throw GiveUp{}; }
    void skipBlank();
    void expect(char c);
    void open(bool isObject);
    std::string_view string(std::string& scratch);
    void skipScalar();

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<Frame> frames_;
    std::string scratch_;
    std::string keyScratch_;
};

}  // namespace lockmere

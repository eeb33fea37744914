#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/Json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

namespace lockmere {

// Zero-fills memory in a way the compiler cannot drop.
void cleanseMemory(void* p, std::size_t size) noexcept;

// Writes compact JSON text straight into a wiping buffer, byte for byte as json::dump writes
// the same values: no insignificant whitespace, only quotation mark, backslash and control
// characters escaped, other characters as UTF-8. The caller writes keys in the record's order.
class JsonWriter {
public:
    explicit JsonWriter(std::size_t reserve = 0);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name; the value follows with one of the value writers.
    void key(std::string_view name);

    void value(const QString& text);
    void value(std::string_view utf8);
    void value(qint64 number);
    void value(bool flag);
    // Any value through the general serialiser (small nested records).
    void value(const Json& json);

    // Convenience for the common "key only when present" members.
    void member(std::string_view name, const QString& text) {
        key(name);
        value(text);
    }
    void memberIfPresent(std::string_view name, const std::optional<QString>& text) {
        if (text)
            member(name, *text);
    }
    void memberIfPresent(std::string_view name, const std::optional<qint64>& number) {
        if (number) {
            key(name);
            value(*number);
        }
    }

    std::size_t size() const { return size_; }
    // The text so far in a wiping buffer (the writer's own buffer is wiped when it goes).
    SecureBytes takeSecure();
    // The text so far as an ordinary byte array: only for text that holds no secret.
    QByteArray takePublic();

private:
    void separate();
    void append(char c) {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = c;
    }
    void append(std::string_view text);
    // Sets the length of the text (room for it first); new bytes are left unwritten.
    void resize(std::size_t size) {
        if (size > capacity_)
            grow(size);
        if (size < size_ && size_ > touched_)
            touched_ = size_;
        size_ = size;
    }
    // Moves the text to a larger block; the old one is wiped before it goes back to the heap.
    void grow(std::size_t atLeast);
    // Wipes every byte the text ever reached (also what a dropped value left behind) and frees it.
    void release() noexcept;
    // Appends the text quoted and escaped. UTF-16 text is taken only while it is ASCII: at the
    // first other unit it stops, drops what it wrote and returns false.
    template <typename Unit>
    bool escaped(const Unit* text, std::size_t size);
    void escapedUtf8(std::string_view utf8);

    // A block from malloc: only what the text reaches is ever written or wiped, so a generous
    // reserve costs no memory it does not use.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t touched_ = 0;  // the furthest a text that was cut short again reached
    // One flag per open object or array: true once it holds a member, so the next gets a comma.
    std::vector<bool> hasMember_;
    bool afterKey_ = false;
};

}  // namespace lockmere

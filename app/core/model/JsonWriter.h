#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/Json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace lockmere {

// An allocator that zero-fills every block before it goes back to the heap, so a growing
// buffer of plaintext leaves no copies behind when it moves to a larger block.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept;
    // Growing by resize leaves the new elements uninitialised: they are written right after.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

void cleanseMemory(void* p, std::size_t size) noexcept;

template <typename T>
void WipingAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
    cleanseMemory(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
}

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

    std::size_t size() const { return buffer_.size(); }
    // The text so far in a wiping buffer (the writer's own buffer is wiped when it goes).
    SecureBytes takeSecure();
    // The text so far as an ordinary byte array: only for text that holds no secret.
    QByteArray takePublic();

private:
    void separate();
    void append(char c) { buffer_.push_back(c); }
    void append(std::string_view text) { buffer_.insert(buffer_.end(), text.begin(), text.end()); }
    // Appends the text quoted and escaped. UTF-16 text is taken only while it is ASCII: at the
    // first other unit it stops, drops what it wrote and returns false.
    template <typename Unit>
    bool escaped(const Unit* text, std::size_t size);
    void escapedUtf8(std::string_view utf8);

    std::vector<char, WipingAllocator<char>> buffer_;
    // One flag per open object or array: true once it holds a member, so the next gets a comma.
    std::vector<bool> hasMember_;
    bool afterKey_ = false;
};

}  // namespace lockmere

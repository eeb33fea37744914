#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <string_view>

namespace lockmere {

// Holder for keys and plaintext secrets: fixed size, move-only, zero-filled
// (OPENSSL_cleanse) when wiped or destroyed. Copies are explicit (clone) so that
// every owner wipes exactly its own buffer. Key-sized buffers live in locked memory
// that stays out of swap and core dumps (KeyArena.h).
class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(std::size_t size);  // zero-filled
    SecureBytes(const void* data, std::size_t size);
    ~SecureBytes();

    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;

    static SecureBytes fromUtf8(std::string_view text);
    // Takes over a block from malloc holding `size` bytes (no copy): it is wiped and freed
    // with this holder.
    static SecureBytes adoptMalloced(unsigned char* block, std::size_t size) noexcept;
    // Copies the bytes; the caller stays responsible for wiping `bytes` if it is secret.
    static SecureBytes fromByteArray(const QByteArray& bytes);

    SecureBytes clone() const;

    // Overwrites the content with zeros; the size stays (so tests can check the wipe).
    void zeroFill() noexcept;
    // Zero-fills and releases the buffer.
    void clear() noexcept;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    unsigned char* data() noexcept { return data_; }
    const unsigned char* data() const noexcept { return data_; }
    const char* chars() const noexcept { return reinterpret_cast<const char*>(data_); }
    unsigned char* begin() noexcept { return data_; }
    unsigned char* end() noexcept { return data_ + size_; }
    const unsigned char* begin() const noexcept { return data_; }
    const unsigned char* end() const noexcept { return data_ + size_; }
    unsigned char operator[](std::size_t i) const { return data_[i]; }
    unsigned char& operator[](std::size_t i) { return data_[i]; }

    bool isAllZero() const noexcept;
    // Constant-time comparison.
    bool equals(const SecureBytes& other) const noexcept;

    // Base64 (standard alphabet, padded). The result is an ordinary QByteArray: use it only
    // for values that are stored encrypted or that the caller wipes.
    QByteArray toBase64() const;

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace lockmere

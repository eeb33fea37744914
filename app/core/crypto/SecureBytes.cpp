/*
 * Allocates, moves, wipes and frees the buffers that hold secrets. The allocating constructors ask
 * the key arena first and fall back to the C heap when it returns null. clear() undoes either
 * case: it wipes the block, offers it to the arena and frees it only if the arena declines. The
 * destructor and move assignment both go through clear().
 */
#include "app/core/crypto/SecureBytes.h"

#include "app/core/crypto/KeyArena.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace lockmere {

namespace {

// Buffers beyond the key arena come from malloc: calloc hands out fresh pages without writing
// them (the system zeroes them), which matters for the multi-megabyte payloads of large vaults.
unsigned char* heapBytes(std::size_t size, bool zeroed) {
    void* bytes = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (!bytes)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(bytes);
}

}  // namespace

SecureBytes::SecureBytes(std::size_t size) : size_(size) {
    if (size) {
        data_ = keyarena::allocate(size);
        if (!data_)
            data_ = heapBytes(size, true);
    }
}

SecureBytes::SecureBytes(const void* data, std::size_t size) : size_(size) {
    if (size) {
        data_ = keyarena::allocate(size);
        if (!data_)
            data_ = heapBytes(size, false);
        std::memcpy(data_, data, size);
    }
}

SecureBytes::~SecureBytes() { clear(); }

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    // Without this check a self-move would clear the very buffer it is about to take over.
    if (this != &other) {
        clear();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

SecureBytes SecureBytes::fromUtf8(std::string_view text) { return SecureBytes(text.data(), text.size()); }

// The block must come from the malloc family, because clear() ends in std::free for memory the
// arena does not own. A null block yields an empty holder whatever size says.
SecureBytes SecureBytes::adoptMalloced(unsigned char* block, std::size_t size) noexcept {
    SecureBytes bytes;
    bytes.data_ = block;
    bytes.size_ = block ? size : 0;
    return bytes;
}

SecureBytes SecureBytes::fromByteArray(const QByteArray& bytes) {
    return SecureBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

SecureBytes SecureBytes::clone() const { return SecureBytes(data_, size_); }

void SecureBytes::zeroFill() noexcept {
    if (data_ && size_)
        OPENSSL_cleanse(data_, size_);
}

void SecureBytes::clear() noexcept {
    // Must come first: zeroFill() needs both data_ and size_, and released memory may no longer be
    // written.
    zeroFill();
    if (data_ && !keyarena::release(data_))
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

bool SecureBytes::isAllZero() const noexcept {
    // ORs every byte without an early exit, so the running time depends on the length and not on
    // the content. An empty buffer counts as all zero.
    unsigned char acc = 0;
    for (std::size_t i = 0; i < size_; ++i)
        acc |= data_[i];
    return acc == 0;
}

bool SecureBytes::equals(const SecureBytes& other) const noexcept {
    if (size_ != other.size_)
        return false;
    if (size_ == 0)
        return true;
    return CRYPTO_memcmp(data_, other.data_, size_) == 0;
}

QByteArray SecureBytes::toBase64() const {
    return QByteArray::fromRawData(chars(), static_cast<qsizetype>(size_)).toBase64();
}

}  // namespace lockmere

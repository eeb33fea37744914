#include "app/core/crypto/SecureBytes.h"

#include "app/core/crypto/KeyArena.h"

#include <openssl/crypto.h>

#include <cstring>

namespace lockmere {

SecureBytes::SecureBytes(std::size_t size) : size_(size) {
    if (size) {
        data_ = keyarena::allocate(size);
        if (!data_)
            data_ = new unsigned char[size]();
    }
}

SecureBytes::SecureBytes(const void* data, std::size_t size) : SecureBytes(size) {
    if (size)
        std::memcpy(data_, data, size);
}

SecureBytes::~SecureBytes() { clear(); }

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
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

SecureBytes SecureBytes::fromByteArray(const QByteArray& bytes) {
    return SecureBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

SecureBytes SecureBytes::clone() const { return SecureBytes(data_, size_); }

void SecureBytes::zeroFill() noexcept {
    if (data_ && size_)
        OPENSSL_cleanse(data_, size_);
}

void SecureBytes::clear() noexcept {
    zeroFill();
    if (data_ && !keyarena::release(data_))
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

bool SecureBytes::isAllZero() const noexcept {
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

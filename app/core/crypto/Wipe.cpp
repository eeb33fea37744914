#include "app/core/crypto/Wipe.h"

#include <openssl/crypto.h>

namespace lockmere {

void wipe(QByteArray& bytes) noexcept {
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.clear();  // shared: this holder only drops its reference
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

void wipe(QString& text) noexcept {
    if (!text.isEmpty() && !text.isDetached())
        text.clear();
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(std::string& text) noexcept {
    // The whole buffer: a text that shrank keeps its former characters behind the end.
    if (text.capacity() > 0)
        OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

SecureBytes utf8Bytes(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    SecureBytes out = SecureBytes::fromByteArray(utf8);
    wipe(utf8);
    return out;
}

}  // namespace lockmere

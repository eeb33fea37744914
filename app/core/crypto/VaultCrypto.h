#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QByteArray>

#include <cstddef>
#include <stdexcept>

namespace lockmere {

// Raised by VaultCrypto::decrypt when the authentication tag does not match (wrong key or
// altered data). Every other failure is a std::runtime_error with a descriptive text.
class AuthenticationFailed : public std::runtime_error {
public:
    AuthenticationFailed() : std::runtime_error("Authentifizierung fehlgeschlagen (GCM-Tag)") {}
};

// The one AES-256-GCM cipher: 32-byte key, 12-byte nonce, 16-byte tag, no associated data.
// It holds only its configuration; every call brings its own key, and encryption draws a
// fresh nonce from the secure random source.
class VaultCrypto {
public:
    static constexpr std::size_t kKeyLength = 32;
    static constexpr std::size_t kNonceLength = 12;
    static constexpr std::size_t kTagLength = 16;

    struct Sealed {
        QByteArray ciphertext;  // as long as the plaintext
        QByteArray nonce;
        QByteArray tag;
    };

    static const VaultCrypto& instance();

    Sealed encrypt(const unsigned char* plaintext, std::size_t size, const SecureBytes& key) const;
    Sealed encrypt(const SecureBytes& plaintext, const SecureBytes& key) const {
        return encrypt(plaintext.data(), plaintext.size(), key);
    }
    // Throws AuthenticationFailed on a tag mismatch; std::runtime_error for a key, nonce or tag
    // of the wrong length.
    SecureBytes decrypt(const QByteArray& ciphertext, const QByteArray& nonce, const QByteArray& tag,
                        const SecureBytes& key) const;

private:
    VaultCrypto() = default;
};

}  // namespace lockmere

#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QByteArray>

#include <cstddef>

namespace lockmere::emergency {

// Thin wrappers of the library's X25519 (RFC 7748) and HKDF-SHA-256 (RFC 5869). Every
// failure of the library is a std::runtime_error; intermediate key objects are released
// on every path.

// RFC 7748 clamping of a 32-byte scalar, in place.
void clampX25519Scalar(SecureBytes& scalar);
// The public key (32 bytes) of a 32-byte private scalar.
QByteArray x25519PublicKey(const SecureBytes& privateKey);
// The 32-byte shared secret of a private scalar and a peer's 32-byte public key. Fails for
// a low-order peer key (all-zero result).
SecureBytes x25519SharedSecret(const SecureBytes& privateKey, const QByteArray& peerPublicKey);
SecureBytes hkdfSha256(const SecureBytes& inputKey, const QByteArray& salt, const QByteArray& info, std::size_t length);

}  // namespace lockmere::emergency

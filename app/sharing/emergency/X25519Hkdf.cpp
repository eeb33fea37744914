/*
 * Wraps OpenSSL's EVP interface for X25519 keys, key agreement and HKDF. The X25519 functions turn
 * raw 32-byte strings into library key objects for the length of one call, and HKDF uses a context
 * of its own. Unique pointers hold these objects, so a throw at any step still frees them.
 */
#include "app/sharing/emergency/X25519Hkdf.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>
#include <stdexcept>

namespace lockmere::emergency {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// Shared by public key computation and key agreement, so both reject a private key of the wrong
// length in the same way.
Pkey privateKeyObject(const SecureBytes& privateKey) {
    if (privateKey.size() != 32)
        throw std::invalid_argument("X25519 private key must be 32 bytes");
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.data(), privateKey.size()));
    if (!key)
        throw std::runtime_error("X25519 private key rejected");
    return key;
}

}  // namespace

void clampX25519Scalar(SecureBytes& scalar) {
    if (scalar.size() != 32)
        throw std::invalid_argument("X25519 private key must be 32 bytes");
    // Clearing the low three bits makes the scalar a multiple of 8; then bit 255 is cleared and
    // bit 254 set. A last byte of 0x00 becomes 0x40, and 0xFF becomes 0x7F.
    scalar[0] &= 0xF8;
    scalar[31] &= 0x7F;
    scalar[31] |= 0x40;
}

QByteArray x25519PublicKey(const SecureBytes& privateKey) {
    Pkey key = privateKeyObject(privateKey);
    QByteArray out(32, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
    // second test below.
    size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1 ||
        length != 32)
        throw std::runtime_error("X25519 public key could not be computed");
    return out;
}

SecureBytes x25519SharedSecret(const SecureBytes& privateKey, const QByteArray& peerPublicKey) {
    if (peerPublicKey.size() != 32)
        throw std::invalid_argument("X25519 peer key must be 32 bytes");
    Pkey own = privateKeyObject(privateKey);
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(peerPublicKey.constData()), 32));
    if (!peer)
        throw std::runtime_error("X25519 peer key rejected");
    Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    // The library writes straight into the wiping buffer, so the secret does not pass through an
    // ordinary one here.
    SecureBytes shared(32);
    size_t length = shared.size();
    // The chain runs left to right and stops at the first failure: a null context is never used,
    // and the peer is set only after init.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1 || length != 32)
        throw std::runtime_error("X25519 key agreement failed");
    return shared;
}

// Runs extract and expand in one call, the library's default mode. HKDF-SHA-256 can yield at most
// 255 * 32 = 8160 bytes; a longer request fails in the library and throws.
SecureBytes hkdfSha256(const SecureBytes& inputKey, const QByteArray& salt, const QByteArray& info,
                       std::size_t length) {
    Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    SecureBytes out(length);
    size_t outLength = length;
    const auto* saltBytes = reinterpret_cast<const unsigned char*>(salt.constData());
    const auto* infoBytes = reinterpret_cast<const unsigned char*>(info.constData());
    // The parameters can be set only after derive_init. Each result is compared with 1 because
    // these calls may also report failure with negative values, which a plain truth test would
    // take for success.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), saltBytes, static_cast<int>(salt.size())) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), inputKey.data(), static_cast<int>(inputKey.size())) != 1 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), infoBytes, static_cast<int>(info.size())) != 1 ||
        EVP_PKEY_derive(ctx.get(), out.data(), &outLength) != 1 || outLength != length)
        throw std::runtime_error("HKDF-SHA-256 failed");
    return out;
}

}  // namespace lockmere::emergency

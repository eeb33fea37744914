/*
 * Holds the cryptographic steps for opening a KeePass file, built on OpenSSL, libargon2 and
 * libsodium. A password becomes the composite key, the file's key derivation transforms it, and a
 * key made from the result decrypts the payload; the hash and HMAC helpers serve the steps
 * between. Secret keys are kept in SecureBytes. A payload that does not decrypt is reported as no
 * value, while a failing library call throws. The stream ciphers keep their position between
 * calls, so data must reach them in the order in which it was encrypted.
 */
#include "app/integration/import/kdbx/KdbxCrypto.h"

#include "app/core/crypto/Argon2Memory.h"
#include "app/core/crypto/Wipe.h"

#include <QString>

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace lockmere {

namespace {

// Owns one OpenSSL cipher context. A failed allocation throws here, so users need no null test,
// and copying is barred because two owners would free the same context.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    CipherContext() {
        if (!ctx)
            throw std::bad_alloc();
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

const unsigned char* bytesOf(QByteArrayView view) { return reinterpret_cast<const unsigned char*>(view.data()); }

// Hashes the parts as if they were joined, with no separator between them.
SecureBytes digest(const EVP_MD* md, std::initializer_list<QByteArrayView> parts) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        throw std::bad_alloc();
    SecureBytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    bool ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    // Once a step fails, `ok` skips the later ones, so the context is freed before the error is
    // thrown.
    for (QByteArrayView part : parts)
        ok = ok && EVP_DigestUpdate(ctx, part.data(), static_cast<std::size_t>(part.size())) == 1;
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, out.data(), &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("Hash-Berechnung fehlgeschlagen");
    return out;
}

// Both the seed, used as the AES-256 key, and the composite key must be 32 bytes long; the lengths
// are not tested here.
SecureBytes aesKdf(const KdbxKdfParams& kdf, const SecureBytes& compositeKey) {
    CipherContext cipher;
    if (EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_ecb(), nullptr, bytesOf(kdf.seed), nullptr) != 1)
        throw std::runtime_error("AES-KDF konnte nicht starten");
    // The data is exactly two blocks and no final call follows, so there is nothing to pad.
    EVP_CIPHER_CTX_set_padding(cipher.ctx, 0);
    SecureBytes block = compositeKey.clone();
    // The block is encrypted in place, so each round works on the output of the one before and the
    // rounds cannot be run side by side. With zero rounds the result is just the hash of the
    // composite key.
    for (std::uint64_t round = 0; round < kdf.rounds; ++round) {
        int written = 0;
        if (EVP_EncryptUpdate(cipher.ctx, block.data(), &written, block.data(), 32) != 1 || written != 32)
            throw std::runtime_error("AES-KDF fehlgeschlagen");
    }
    return digest(EVP_sha256(), {viewOf(block)});
}

SecureBytes argon2(const KdbxKdfParams& kdf, const SecureBytes& compositeKey) {
    SecureBytes out(32);
    SecureBytes password = compositeKey.clone();
    // argon2_context takes non-const pointers. Calling data() on these copies detaches them from
    // `kdf`, so the library works on separate buffers.
    QByteArray salt = kdf.seed;
    QByteArray secret = kdf.secret;
    QByteArray associated = kdf.associatedData;
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = password.data();
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = reinterpret_cast<std::uint8_t*>(salt.data());
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.secret = secret.isEmpty() ? nullptr : reinterpret_cast<std::uint8_t*>(secret.data());
    context.secretlen = static_cast<std::uint32_t>(secret.size());
    context.ad = associated.isEmpty() ? nullptr : reinterpret_cast<std::uint8_t*>(associated.data());
    context.adlen = static_cast<std::uint32_t>(associated.size());
    // Iterations and memory must already fit in 32 bits; the casts would cut off anything higher.
    context.t_cost = static_cast<std::uint32_t>(kdf.iterations);
    context.m_cost = static_cast<std::uint32_t>(kdf.memoryKiB);
    // The number of lanes is part of the computation and changes the key; the number of threads
    // only affects how the work is spread.
    context.lanes = kdf.parallelism;
    context.threads = kdf.parallelism;
    context.version = kdf.version;
    // The default flags do not make the library clear its inputs, which is why the secret is wiped
    // below.
    context.flags = ARGON2_DEFAULT_FLAGS;
    context.allocate_cbk = allocateArgon2Memory;
    context.free_cbk = freeArgon2Memory;
    const int rc = argon2_ctx(&context, kdf.kind == KdbxKdfKind::argon2d ? Argon2_d : Argon2_id);
    // Only the detached copy is wiped; kdf.secret keeps its value.
    wipe(secret);
    // A lack of memory is kept apart from other Argon2 errors because _readKdbx has a text of its
    // own for std::bad_alloc.
    if (rc == ARGON2_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("Argon2: ") + argon2_error_message(rc));
    return out;
}

}  // namespace

QByteArray kdbxSha256(QByteArrayView data) {
    const SecureBytes hash = digest(EVP_sha256(), {data});
    // The length is passed explicitly because a hash may contain zero bytes.
    return QByteArray(hash.chars(), qsizetype(hash.size()));
}

SecureBytes kdbxSha256Key(std::initializer_list<QByteArrayView> parts) { return digest(EVP_sha256(), parts); }

SecureBytes kdbxSha512Key(std::initializer_list<QByteArrayView> parts) { return digest(EVP_sha512(), parts); }

QByteArray kdbxHmacSha256(const SecureBytes& key, std::initializer_list<QByteArrayView> parts) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac)
        throw std::runtime_error("HMAC nicht verfügbar");
    EVP_MAC_CTX* macCtx = EVP_MAC_CTX_new(mac);
    // The context holds its own reference to the algorithm, so this one can be released at once.
    EVP_MAC_free(mac);
    if (!macCtx)
        throw std::bad_alloc();
    char digestName[] = "SHA256";
    // The length 0 tells OpenSSL to measure the name itself. The array must end with the end
    // marker, as it carries no count.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digestName, 0), OSSL_PARAM_construct_end()};
    bool ok = EVP_MAC_init(macCtx, key.data(), key.size(), params) == 1;
    for (QByteArrayView part : parts)
        ok = ok && EVP_MAC_update(macCtx, bytesOf(part), static_cast<std::size_t>(part.size())) == 1;
    QByteArray out(32, '\0');
    std::size_t length = 0;
    ok = ok && EVP_MAC_final(macCtx, reinterpret_cast<unsigned char*>(out.data()), &length, 32) == 1 && length == 32;
    EVP_MAC_CTX_free(macCtx);
    if (!ok)
        throw std::runtime_error("HMAC-Berechnung fehlgeschlagen");
    return out;
}

// Hashes twice: the inner hash stands for the password, and the outer one runs over the joined key
// parts, of which the password is the only one here. An empty password still contributes the hash
// of zero bytes.
SecureBytes kdbxCompositeKey(const QString& password) {
    const SecureBytes utf8 = utf8Bytes(password);
    const SecureBytes once = kdbxSha256Key({viewOf(utf8)});
    return kdbxSha256Key({viewOf(once)});
}

SecureBytes kdbxTransformKey(const KdbxKdfParams& kdf, const SecureBytes& compositeKey) {
    return kdf.kind == KdbxKdfKind::aesKdf ? aesKdf(kdf, compositeKey) : argon2(kdf, compositeKey);
}

std::optional<QByteArray> kdbxDecryptPayload(KdbxCipher cipher, const SecureBytes& key, QByteArrayView iv,
                                             QByteArrayView data) {
    // A stream cipher has no padding to check, so this branch returns a result of the input's
    // length even for a wrong key. Only the AES branch can return none.
    if (cipher == KdbxCipher::chacha20) {
        QByteArray plain = data.toByteArray();
        KdbxChaCha20 stream(viewOf(key), iv);
        stream.apply(plain.data(), plain.size());
        return plain;
    }
    // Padded CBC data is at least one block long and always a whole number of 16-byte blocks.
    if (data.isEmpty() || data.size() % 16 != 0)
        return std::nullopt;
    CipherContext ctx;
    if (EVP_DecryptInit_ex(ctx.ctx, EVP_aes_256_cbc(), nullptr, key.data(), bytesOf(iv)) != 1)
        throw std::runtime_error("AES konnte nicht starten");
    // OpenSSL may need up to one block more than the input while decrypting, hence the 16 extra
    // bytes.
    QByteArray plain(data.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptUpdate(ctx.ctx, out, &written, bytesOf(data), static_cast<int>(data.size())) != 1)
        throw std::runtime_error("AES-Entschlüsselung fehlgeschlagen");
    // The final call checks the padding, which usually fails for a wrong key or damaged data.
    // Passing it does not prove that the key was right. What was decrypted so far is wiped before
    // returning.
    if (EVP_DecryptFinal_ex(ctx.ctx, out + written, &last) != 1) {
        wipe(plain);
        return std::nullopt;
    }
    // For 32 bytes of input with 5 bytes of padding, the update writes 16 bytes and the final call
    // 11, so the 48-byte buffer is cut to 27.
    plain.truncate(written + last);
    return plain;
}

struct KdbxChaCha20::Context {
    CipherContext cipher;
};

KdbxChaCha20::KdbxChaCha20(QByteArrayView key, QByteArrayView nonce) : context_(std::make_unique<Context>()) {
    if (key.size() != 32 || nonce.size() != 12)
        throw std::invalid_argument("ChaCha20: falsche Schlüssel- oder Nonce-Länge");
    // OpenSSL takes the 32-bit block counter (little-endian) in front of the 96-bit nonce.
    unsigned char iv[16] = {0, 0, 0, 0};
    std::memcpy(iv + 4, nonce.data(), 12);
    if (EVP_EncryptInit_ex(context_->cipher.ctx, EVP_chacha20(), nullptr, bytesOf(key), iv) != 1)
        throw std::runtime_error("ChaCha20 konnte nicht starten");
}

// Defined here because unique_ptr needs the complete Context type to delete it.
KdbxChaCha20::~KdbxChaCha20() = default;

// Decrypts in place; encrypting and decrypting are the same XOR with the key stream. A further
// call goes on where the last one stopped.
void KdbxChaCha20::apply(char* data, qsizetype size) {
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    // EVP takes int lengths; large payloads go in pieces.
    constexpr qsizetype kPiece = 1 << 24;
    for (qsizetype offset = 0; offset < size; offset += kPiece) {
        // 40,000,000 bytes are handled as two pieces of 16,777,216 and one of 6,445,568.
        const int piece = static_cast<int>(std::min(kPiece, size - offset));
        int written = 0;
        if (EVP_EncryptUpdate(context_->cipher.ctx, bytes + offset, &written, bytes + offset, piece) != 1 ||
            written != piece)
            throw std::runtime_error("ChaCha20 fehlgeschlagen");
    }
}

KdbxInnerStreamCipher::KdbxInnerStreamCipher(KdbxInnerStream kind, QByteArrayView key) : kind_(kind) {
    if (kind == KdbxInnerStream::chacha20) {
        const SecureBytes hash = kdbxSha512Key({key});
        // Of the 64 hash bytes, the first 32 are the key and the next 12 the nonce; the last 20
        // are not used.
        chacha_ =
            std::make_unique<KdbxChaCha20>(QByteArrayView(hash.chars(), 32), QByteArrayView(hash.chars() + 32, 12));
    } else if (kind == KdbxInnerStream::salsa20) {
        salsaKey_ = kdbxSha256Key({key});
        salsaBlock_ = SecureBytes(64);
    }
}

KdbxInnerStreamCipher::~KdbxInnerStreamCipher() = default;

// Data is changed in place, and kinds other than ChaCha20 and Salsa20 leave it as it is. Leaving
// out one value, or swapping two, would garble the values after it.
void KdbxInnerStreamCipher::apply(QByteArray& data) {
    if (kind_ == KdbxInnerStream::chacha20) {
        chacha_->apply(data.data(), data.size());
        return;
    }
    if (kind_ != KdbxInnerStream::salsa20)
        return;
    // The fixed nonce of the format.
    static constexpr unsigned char kNonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};
    for (qsizetype i = 0; i < data.size(); ++i) {
        // salsaUsed_ is the number of bytes already taken from the current block, and 64 means a
        // new block is due. Starting at a fresh block, a 70-byte value takes all 64 bytes and 6 of
        // the next, so the following value begins at byte 6.
        if (salsaUsed_ == 64) {
            // XOR with zeros leaves the bare key stream in the block; without clearing, the
            // previous block would be mixed in.
            std::memset(salsaBlock_.data(), 0, 64);
            crypto_stream_salsa20_xor_ic(salsaBlock_.data(), salsaBlock_.data(), 64, kNonce, salsaCounter_++,
                                         salsaKey_.data());
            salsaUsed_ = 0;
        }
        data[i] = static_cast<char>(data[i] ^ salsaBlock_[static_cast<std::size_t>(salsaUsed_++)]);
    }
}

}  // namespace lockmere

/*
 * Encrypts and decrypts whole buffers with AES-256-GCM through OpenSSL's EVP interface. Both
 * directions share newContext(), which checks the key and nonce lengths and prepares the cipher,
 * and updateInChunks(), which feeds the data through it. Encryption reads the tag out after its
 * final step, while decryption hands the expected tag in before its own and lets that step decide.
 * Each call has its own context, so nothing carries over between calls.
 */
#include "app/core/crypto/VaultCrypto.h"

#include "app/core/crypto/SecureRandom.h"
#include "app/core/model/LargeBlocks.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>

namespace lockmere {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

[[noreturn]] void fail(const char* step) { throw std::runtime_error(std::string("AES-GCM: ") + step); }

void checkLength(const char* what, std::size_t actual, std::size_t expected) {
    if (actual != expected)
        throw std::runtime_error(std::string("Ungültige ") + what + ": " + std::to_string(actual) +
                                 " Bytes (erwartet: " + std::to_string(expected) + ")");
}

Ctx newContext(bool encrypt, const SecureBytes& key, const QByteArray& nonce) {
    // EVP receives bare pointers to the key and nonce, so a short one would be read past its end.
    checkLength("Schlüssellänge", key.size(), VaultCrypto::kKeyLength);
    checkLength("Nonce-Länge", static_cast<std::size_t>(nonce.size()), VaultCrypto::kNonceLength);
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        fail("context");
    const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded, since the nonce is read with the length set before.
    if (init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(VaultCrypto::kNonceLength), nullptr) !=
            1 ||
        init(ctx.get(), nullptr, nullptr, key.data(), reinterpret_cast<const unsigned char*>(nonce.constData())) != 1)
        fail("init");
    return ctx;
}

// EVP takes int lengths; feed large buffers in pieces.
template <typename Update>
void updateInChunks(const unsigned char* in, std::size_t size, unsigned char* out, Update update) {
    // 2^30 fits an int; 2.5 GiB, for example, goes through as two full pieces and one of half that
    // size. Empty input makes no update call, yet the final step still produces or checks a tag.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (size > 0) {
        const std::size_t n = std::min(size, kChunk);
        int written = 0;
        // GCM writes exactly as many bytes as it reads, which lets both pointers advance by n.
        if (update(out, &written, in, static_cast<int>(n)) != 1 || static_cast<std::size_t>(written) != n)
            fail("update");
        in += n;
        out += n;
        size -= n;
    }
}

}  // namespace

const VaultCrypto& VaultCrypto::instance() {
    static const VaultCrypto crypto;
    return crypto;
}

VaultCrypto::Sealed VaultCrypto::encrypt(const unsigned char* plaintext, std::size_t size,
                                         const SecureBytes& key) const {
    Sealed out;
    // A nonce must not repeat under the same key, or GCM loses both secrecy and authentication, so
    // each call draws a new one.
    out.nonce = secureRandom().publicBytes(kNonceLength);
    Ctx ctx = newContext(true, key, out.nonce);
    out.ciphertext = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    adviseLargeBlock(out.ciphertext.data(), size);
    auto* ct = reinterpret_cast<unsigned char*>(out.ciphertext.data());
    updateInChunks(plaintext, size, ct, [&](unsigned char* o, int* w, const unsigned char* i, int n) {
        return EVP_EncryptUpdate(ctx.get(), o, w, i, n);
    });
    unsigned char tail[16];
    int tailLen = 0;
    // GCM holds no bytes back, so the final step writes nothing to tail; it completes the tag,
    // which can be read only afterwards.
    if (EVP_EncryptFinal_ex(ctx.get(), tail, &tailLen) != 1 || tailLen != 0)
        fail("final");
    out.tag = QByteArray(static_cast<qsizetype>(kTagLength), '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLength), out.tag.data()) != 1)
        fail("tag");
    return out;
}

SecureBytes VaultCrypto::decrypt(const QByteArray& ciphertext, const QByteArray& nonce, const QByteArray& tag,
                                 const SecureBytes& key) const {
    // A truncated tag would weaken the authentication; only the full 16 bytes are accepted.
    checkLength("Tag-Länge", static_cast<std::size_t>(tag.size()), kTagLength);
    Ctx ctx = newContext(false, key, nonce);
    // The content is unauthenticated until the final step accepts the tag. If an earlier step
    // throws, the destructor wipes what was decrypted so far.
    SecureBytes plain(static_cast<std::size_t>(ciphertext.size()));
    updateInChunks(reinterpret_cast<const unsigned char*>(ciphertext.constData()), plain.size(), plain.data(),
                   [&](unsigned char* o, int* w, const unsigned char* i, int n) {
                       return EVP_DecryptUpdate(ctx.get(), o, w, i, n);
                   });
    QByteArray tagCopy = tag;  // EVP wants a writable pointer
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength), tagCopy.data()) != 1)
        fail("tag");
    unsigned char tail[16];
    int tailLen = 0;
    // The tag comparison happens here, and a wrong key and altered data fail in the same way.
    if (EVP_DecryptFinal_ex(ctx.get(), tail, &tailLen) != 1) {
        plain.clear();
        throw AuthenticationFailed();
    }
    return plain;
}

}  // namespace lockmere

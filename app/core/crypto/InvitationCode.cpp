/*
 * Makes random one-time codes, and turns an entered code into the key that wraps a vault key or
 * into its hash. Both derivations start from normalizeInvitationCode, so a code entered in lower
 * case or without its hyphens gives the same key and hash as the generated spelling. A space or
 * other stray character stays in and changes both.
 */
#include "app/core/crypto/InvitationCode.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <stdexcept>

namespace lockmere {

namespace {

// Fixed for every installation: codes made by one program open on every other.
constexpr char kInvitationSalt[] = "Ximbrelo-Quarnivost-k7";
// Salt and info both feed the derivation: changing either gives a code already issued a different
// key.
constexpr char kInvitationInfo[] = "vault-key-wrapping";

struct KdfDeleter {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

}  // namespace

QString generateInvitationCode(RandomSource& random) {
    constexpr std::uint32_t alphabetSize = sizeof(kInvitationAlphabet) - 1;
    QString code;
    code.reserve(kInvitationCodeSymbols + 3);
    for (int i = 0; i < kInvitationCodeSymbols; ++i) {
        // Hyphens go in before symbols 4, 8 and 12, the 3 extra characters reserved above; i > 0
        // keeps one from leading the code.
        if (i > 0 && i % 4 == 0)
            code.append(QLatin1Char('-'));
        code.append(QLatin1Char(kInvitationAlphabet[random.uniform(alphabetSize)]));
    }
    return code;
}

QString normalizeInvitationCode(const QString& code) {
    QString normalized = code;
    normalized.remove(QLatin1Char('-'));
    return normalized.toUpper();
}

SecureBytes deriveInvitationKey(const QString& code) {
    QString normalized = normalizeInvitationCode(code);
    QByteArray utf8 = normalized.toUtf8();
    SecureBytes input = SecureBytes::fromByteArray(utf8);
    // Both plain copies are wiped here, before a throw below can leave the function.
    wipe(utf8);
    wipe(normalized);
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        throw std::runtime_error("HKDF nicht verfügbar");
    std::unique_ptr<EVP_KDF_CTX, KdfDeleter> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        throw std::runtime_error("HKDF nicht verfügbar");
    // OSSL_PARAM wants a writable char pointer; the length 0 below makes OpenSSL measure the
    // string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, input.data(), input.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(kInvitationSalt),
                                          sizeof(kInvitationSalt) - 1),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInvitationInfo),
                                          sizeof(kInvitationInfo) - 1),
        OSSL_PARAM_construct_end(),
    };
    SecureBytes key(32);
    if (EVP_KDF_derive(context.get(), key.data(), key.size(), params) != 1)
        throw std::runtime_error("HKDF fehlgeschlagen");
    return key;
}

QString codeHash(const QString& code) { return sha256Base64(normalizeInvitationCode(code)); }

}  // namespace lockmere

/*
 * Derives a 64-byte seed from a recovery code and turns a seed into password text. The seed comes
 * from the normalised words, so case and extra spaces do not change it.
 */
#include "app/core/recovery/RecoverySeed.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/RecoveryCode.h"

#include <openssl/evp.h>

namespace lockmere {

namespace {
constexpr int kSeedIterations = 2048;
}

SecureBytes deriveRecoverySeed(const QString& code) {
    // Decoded only for its checks, which throw on a bad code; the derivation below takes the
    // words, not these bytes.
    SecureBytes entropy = decodeRecoveryCode(code);
    entropy.clear();
    QString normalized = normalizeRecoveryCode(code);
    const SecureBytes words = utf8Bytes(normalized);
    wipe(normalized);
    static const char salt[] = "mnemonic";
    SecureBytes seed(kRecoverySeedSize);
    if (PKCS5_PBKDF2_HMAC(words.chars(), static_cast<int>(words.size()), reinterpret_cast<const unsigned char*>(salt),
                          static_cast<int>(sizeof(salt) - 1), kSeedIterations, EVP_sha512(),
                          static_cast<int>(seed.size()), seed.data()) != 1)
        throw VaultCryptoException(QStringLiteral("Recovery-Schlüssel konnte nicht abgeleitet werden."),
                                   ErrorKind::wrongPassword);
    return seed;
}

QString recoveryPassword(const SecureBytes& seed) {
    // 64 bytes give 88 base64 characters.
    QByteArray base64 = seed.toBase64();
    QString text = QString::fromLatin1(base64);
    wipe(base64);
    return text;
}

}  // namespace lockmere

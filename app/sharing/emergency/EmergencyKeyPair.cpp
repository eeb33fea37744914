/*
 * Makes the X25519 key pair and converts its private half to and from a form encrypted under the
 * master password. Encryption derives a key with fresh parameters and stores them beside the
 * ciphertext, nonce and tag; decryption needs those same parameters to derive the key again.
 * Decryption errors are sorted by the step that failed, through two helpers that always throw.
 */
#include "app/sharing/emergency/EmergencyKeyPair.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/SecureRandom.h"
#include "app/core/crypto/VaultCrypto.h"
#include "app/sharing/emergency/X25519Hkdf.h"

namespace lockmere::emergency {

EmergencyKeyPair generateKeyPair() {
    SecureBytes scalar = secureRandom().bytes(32);
    clampX25519Scalar(scalar);
    EmergencyKeyPair pair;
    // Computed from the clamped scalar, and before the move below, which takes the bytes out of
    // `scalar`.
    pair.publicKey = QString::fromLatin1(x25519PublicKey(scalar).toBase64());
    pair.privateKey = std::move(scalar);
    return pair;
}

void wipePrivateKey(EmergencyKeyPair& keyPair) noexcept { keyPair.privateKey.zeroFill(); }

QCoro::Task<EncryptedPrivateKey> encryptKeyPair(const EmergencyKeyPair& keyPair, QString masterPassword) {
    // Copied before the first suspension: the caller's pair may be wiped while we wait.
    SecureBytes privateKey = keyPair.privateKey.clone();
    EncryptedPrivateKey out;
    // These parameters travel in the result: without the same salt and costs, the password would
    // give another key and the data could not be opened.
    out.kdf = KdfParams::defaults();
    SecureBytes key = co_await deriveKey(masterPassword, out.kdf);  // wiped by its destructor on every path
    const EncryptedBlob box = wrapKey(privateKey, key);
    out.data = box.ciphertext;
    out.iv = box.iv;
    out.tag = box.tag;
    co_return out;
}

namespace {

[[noreturn]] void corrupt(const std::string& what) {
    throw PrivateKeyDecryptError(EmergencyKeypairError::localBlobCorrupt, what);
}

[[noreturn]] void wrongPassword(const std::string& what) {
    throw PrivateKeyDecryptError(EmergencyKeypairError::wrongMasterPassword, what);
}

}  // namespace

QCoro::Task<EmergencyKeyPair> decryptKeyPair(EncryptedPrivateKey encrypted, QString masterPassword, QString publicKey) {
    // The blob's form is checked before the slow derivation: a damaged blob never opens,
    // whatever the password.
    QByteArray ciphertext, nonce, tag;
    try {
        ciphertext = decodeBase64Strict(encrypted.data, "data");
        nonce = decodeBase64Strict(encrypted.iv, "iv");
        tag = decodeBase64Strict(encrypted.tag, "tag");
    } catch (const std::exception& e) {
        corrupt(e.what());
    }
    // Both lengths are checked here so that a damaged blob is reported as corrupt. Left to
    // decrypt(), a failure would be reported as a wrong password.
    if (nonce.size() != static_cast<qsizetype>(VaultCrypto::kNonceLength))
        corrupt("Unexpected nonce length: " + std::to_string(nonce.size()));
    if (tag.size() != static_cast<qsizetype>(VaultCrypto::kTagLength))
        corrupt("Unexpected tag length: " + std::to_string(tag.size()));

    SecureBytes key;
    try {
        key = co_await deriveKey(masterPassword, encrypted.kdf);
    } catch (const std::exception& e) {
        wrongPassword(e.what());
    }
    SecureBytes plain;
    try {
        plain = VaultCrypto::instance().decrypt(ciphertext, nonce, tag, key);
    } catch (const std::exception& e) {
        key.zeroFill();
        wrongPassword(e.what());
    }
    // Wiped as soon as it has been used, on success as in the handler above, rather than when the
    // coroutine ends.
    key.zeroFill();
    if (plain.size() != 32)
        wrongPassword("Unexpected private-key length: " + std::to_string(plain.size()));
    EmergencyKeyPair pair;
    pair.publicKey = std::move(publicKey);
    pair.privateKey = std::move(plain);
    co_return pair;
}

}  // namespace lockmere::emergency

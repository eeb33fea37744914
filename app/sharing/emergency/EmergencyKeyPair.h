#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/sharing/emergency/EmergencyExceptions.h"
#include "app/sharing/emergency/EncryptedPrivateKey.h"

#include <qcorotask.h>
#include <QString>

#include <stdexcept>

namespace lockmere {

// The user's own emergency X25519 key pair while it is in memory. Whoever creates or decrypts
// one wipes privateKey (wipePrivateKey) as soon as the operation that needed it has ended.
struct EmergencyKeyPair {
    QString publicKey;       // standard base64 of the 32-byte public key
    SecureBytes privateKey;  // the clamped 32-byte scalar
};

// A stored private key that does not open, with its kind decided where the failure happens:
// localBlobCorrupt for a part that is not base64 or a nonce/tag of the wrong length,
// wrongMasterPassword for a failed tag check, a failed derivation or a wrong plaintext length.
class PrivateKeyDecryptError : public std::runtime_error {
public:
    PrivateKeyDecryptError(EmergencyKeypairError kind, const std::string& what)
        : std::runtime_error(what), kind_(kind) {}
    EmergencyKeypairError kind() const noexcept { return kind_; }

private:
    EmergencyKeypairError kind_;
};

namespace emergency {

// A fresh key pair from the secure random source (RFC 7748 clamping).
EmergencyKeyPair generateKeyPair();
// Overwrites every byte of keyPair.privateKey with 0.
void wipePrivateKey(EmergencyKeyPair& keyPair) noexcept;

// Encrypts the private key under an Argon2id key of the master password with fresh default
// parameters (own salt each time). keyPair is neither changed nor wiped.
QCoro::Task<EncryptedPrivateKey> encryptKeyPair(const EmergencyKeyPair& keyPair, QString masterPassword);
// The key pair of `publicKey` (taken as given) and the decrypted scalar. Every failure is a
// PrivateKeyDecryptError; the derived key and the plaintext are wiped on every path.
QCoro::Task<EmergencyKeyPair> decryptKeyPair(EncryptedPrivateKey encrypted, QString masterPassword, QString publicKey);

}  // namespace emergency
}  // namespace lockmere

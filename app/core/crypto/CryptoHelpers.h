#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/EncryptedBlob.h"

#include <QByteArray>
#include <QString>

namespace lockmere {

// AES-256-GCM, SHA-256 and random helpers of the vault core. They are synchronous: AES and
// hashing are fast enough for the event loop; only key derivation (KeyDerivation.h) moves
// to a worker. Keys are 32 bytes; the caller owns every key it passes or receives.

// 32 bytes from the secure random source.
SecureBytes randomBytes32();
// Base64 of randomBytes32() (44 characters): a new KDF salt.
QString newSaltBase64();
// A fresh random 32-byte AES-256 key.
SecureBytes newVaultKey();

// Encrypts the UTF-8 bytes of `plaintext` under a fresh nonce.
// VaultCryptoException "Verschlüsselung fehlgeschlagen: ..." on any error.
EncryptedBlob encryptString(const QString& plaintext, const SecureBytes& key);

// The same for text that is already UTF-8 (no conversion, no further copy of the plaintext).
EncryptedBlob encryptBytes(const SecureBytes& utf8, const SecureBytes& key);

// A vault payload's ciphertext: its base64 text as bytes, the form the vault file keeps it in.
struct EncryptedPayload {
    QByteArray data;
    QString iv;
    QString tag;
};
// The same as encryptBytes, with the ciphertext's text as bytes (no UTF-16 text in between).
EncryptedPayload encryptPayload(const SecureBytes& utf8, const SecureBytes& key);

// Decrypts and verifies; the plaintext must be valid UTF-8.
// VaultCryptoException "Entschlüsselung fehlgeschlagen: Falsches Passwort oder beschädigte Daten." on a
// tag mismatch, "Entschlüsselung fehlgeschlagen: " + the error's text otherwise.
QString decryptString(const QString& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key);
inline QString decryptString(const EncryptedBlob& blob, const SecureBytes& key) {
    return decryptString(blob.ciphertext, blob.iv, blob.tag, key);
}

// As decryptString, the plaintext left as UTF-8 bytes (checked, a leading byte-order mark kept).
SecureBytes decryptUtf8(const QString& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key);
// The same for base64 ciphertext kept as ASCII bytes (a vault file's payload).
SecureBytes decryptUtf8(const QByteArray& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key);
QString decryptString(const QByteArray& ciphertext, const QString& iv, const QString& tag, const SecureBytes& key);
// As decryptUtf8, the ciphertext already decoded from its base64 text (an unlock decodes it
// while the key is being derived).
SecureBytes decryptUtf8Decoded(const QByteArray& ciphertext, const QString& iv, const QString& tag,
                               const SecureBytes& key);

// Encrypts key bytes under a key-encryption key. VaultCryptoException "Key-Wrapping fehlgeschlagen: ...".
EncryptedBlob wrapKey(const SecureBytes& key, const SecureBytes& kek);

// VaultCryptoException "Key-Unwrapping fehlgeschlagen: Ungültiger Schlüssel oder Code." on a tag
// mismatch (wrong password, wrong recovery code, damaged slot), "Key-Unwrapping fehlgeschlagen: " +
// the error's text otherwise.
SecureBytes unwrapKey(const QString& wrapped, const QString& iv, const QString& tag, const SecureBytes& kek);
inline SecureBytes unwrapKey(const EncryptedBlob& blob, const SecureBytes& kek) {
    return unwrapKey(blob.ciphertext, blob.iv, blob.tag, kek);
}

// Base64 of the SHA-256 digest of the text's UTF-8 bytes (44 characters).
QString sha256Base64(const QString& text);
QString sha256Base64(const SecureBytes& utf8);

// Strict base64 (standard alphabet, padding required): std::runtime_error naming `what` on any
// invalid character, missing or misplaced padding.
QByteArray decodeBase64Strict(const QString& text, const char* what);
QByteArray decodeBase64Strict(const QByteArray& text, const char* what);

// Strict UTF-8 decoding: std::runtime_error on malformed input.
QString decodeUtf8Strict(const char* data, qsizetype size);

}  // namespace lockmere

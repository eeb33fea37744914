#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/integration/import/kdbx/KdbxHeader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <memory>
#include <optional>

namespace lockmere {

// The primitives of the KeePass format on top of OpenSSL, libargon2 and libsodium. Key material
// stays in SecureBytes; QByteArray results are hashes and MACs, which are not secret.

inline QByteArrayView viewOf(const SecureBytes& bytes) { return {bytes.chars(), qsizetype(bytes.size())}; }

QByteArray kdbxSha256(QByteArrayView data);
// SHA-256 / SHA-512 of the concatenated parts, as key material.
SecureBytes kdbxSha256Key(std::initializer_list<QByteArrayView> parts);
SecureBytes kdbxSha512Key(std::initializer_list<QByteArrayView> parts);
QByteArray kdbxHmacSha256(const SecureBytes& key, std::initializer_list<QByteArrayView> parts);

// The composite key of a password-only database: SHA-256(SHA-256(UTF-8 password)).
SecureBytes kdbxCompositeKey(const QString& password);

// The key transformation (AES-KDF or Argon2) → 32-byte transformed key. The parameters must
// have been range-checked (parseKdbxHeader does). std::bad_alloc when Argon2 gets no memory,
// std::runtime_error for other failures.
SecureBytes kdbxTransformKey(const KdbxKdfParams& kdf, const SecureBytes& compositeKey);

// Decrypts the payload; none when the AES padding is wrong (a wrong key, in practice).
std::optional<QByteArray> kdbxDecryptPayload(KdbxCipher cipher, const SecureBytes& key, QByteArrayView iv,
                                             QByteArrayView data);

// ChaCha20 (RFC 8439: 32-byte key, 12-byte nonce, block counter from 0) as a running key
// stream: each call continues where the last ended.
class KdbxChaCha20 {
public:
    KdbxChaCha20(QByteArrayView key, QByteArrayView nonce);
    ~KdbxChaCha20();
    KdbxChaCha20(const KdbxChaCha20&) = delete;
    KdbxChaCha20& operator=(const KdbxChaCha20&) = delete;

    void apply(char* data, qsizetype size);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The cipher of protected values inside the XML: one key stream over all protected values in
// document order.
class KdbxInnerStreamCipher {
public:
    KdbxInnerStreamCipher(KdbxInnerStream kind, QByteArrayView key);
    ~KdbxInnerStreamCipher();

    void apply(QByteArray& data);

private:
    KdbxInnerStream kind_;
    std::unique_ptr<KdbxChaCha20> chacha_;
    SecureBytes salsaKey_;
    SecureBytes salsaBlock_;  // key stream of the current 64-byte block
    std::uint64_t salsaCounter_ = 0;
    int salsaUsed_ = 64;
};

}  // namespace lockmere

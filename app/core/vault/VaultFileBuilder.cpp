/*
 * Turns decrypted vault contents and keys into a complete VaultFile in memory; writing it out is
 * up to the caller. A save first picks its form from the previous file and the presence of a vault
 * key, then fills in the slots of that form, encrypts the payload under the matching key and last
 * carries the recovery block over. The other builders start from nothing and take their slot from
 * the caller or wrap it themselves. No state is shared between calls, and the QString overloads
 * convert to UTF-8 and forward.
 */
#include "app/core/vault/VaultFileBuilder.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"

namespace lockmere {

namespace {

// Sets `encryption`, `data` and `sync` together, because the nonce and tag fit only this
// ciphertext. The checksum covers the plaintext, so two saves of the same contents agree in it
// although their ciphertexts differ.
void fillPayload(VaultFile& file, const SecureBytes& plaintext, const SecureBytes& payloadKey, const QString& deviceId,
                 qint64 nowMs) {
    EncryptedPayload payload = encryptPayload(plaintext, payloadKey);
    file.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), std::move(payload.iv), std::move(payload.tag)};
    file.data = std::move(payload.data);
    file.sync = SyncMeta{nowMs, deviceId, sha256Base64(plaintext)};
}

}  // namespace

// Absent values are copied too: a target with a block of its own loses it when the source has
// none, so values of two blocks never mix.
void copyRecoveryBlock(VaultFile& target, const VaultFile& source) {
    target.recoveryEnabled = source.recoveryEnabled;
    target.recoveryWrappedVaultKey = source.recoveryWrappedVaultKey;
    target.recoveryIv = source.recoveryIv;
    target.recoveryTag = source.recoveryTag;
    target.recoveryKdf = source.recoveryKdf;
}

// The four values go along with the flag, so no wrapped key stays behind in a file that says
// recovery is off.
void clearRecoveryBlock(VaultFile& file) {
    file.recoveryEnabled = false;
    file.recoveryWrappedVaultKey.reset();
    file.recoveryIv.reset();
    file.recoveryTag.reset();
    file.recoveryKdf.reset();
}

VaultFileForm chooseSaveForm(const std::optional<VaultFile>& previous, bool hasVaultKey) {
    // Tested before the personal slot, so a file with both kinds is saved as shared. A shared file
    // with an empty member list and a wrapped key falls through to wrappedPersonal; without a
    // vault key each of them ends as legacy.
    if (previous && hasVaultKey && previous->isSharedForm() && previous->members && !previous->members->isEmpty())
        return VaultFileForm::shared;
    if (previous && hasVaultKey && previous->hasWrappedKey())
        return VaultFileForm::wrappedPersonal;
    return VaultFileForm::legacy;
}

VaultFile buildSavedVaultFile(const QString& plaintext, const std::optional<VaultFile>& previous,
                              const SecureBytes& masterKey, const std::optional<SecureBytes>& vaultKey,
                              const std::optional<KdfParams>& kdf, const QString& deviceId, qint64 nowMs) {
    return buildSavedVaultFile(utf8Bytes(plaintext), previous, masterKey, vaultKey, kdf, deviceId, nowMs);
}

VaultFile buildSavedVaultFile(const SecureBytes& plaintext, const std::optional<VaultFile>& previous,
                              const SecureBytes& masterKey, const std::optional<SecureBytes>& vaultKey,
                              const std::optional<KdfParams>& kdf, const QString& deviceId, qint64 nowMs) {
    VaultFile file;
    // Stands for the legacy form; the two other cases redirect it to the vault key.
    const SecureBytes* payloadKey = &masterKey;
    switch (chooseSaveForm(previous, vaultKey.has_value())) {
        // `chooseSaveForm` gives this form and the next only when `previous` and `vaultKey` are
        // set, which the unchecked dereferences rely on. No top-level `kdf` is written here, since
        // each member slot carries its own.
        case VaultFileForm::shared:
            file.version = 2;
            file.shared = true;
            file.members = previous->members;
            payloadKey = &*vaultKey;
            break;
        case VaultFileForm::wrappedPersonal:
            file.version = 1;
            // The slot and the parameters it was wrapped under travel together: the service's
            // own parameters may belong to another slot (a member slot, or a slot replaced by a
            // download).
            file.kdf = previous->kdf ? previous->kdf : kdf;
            file.wrappedVaultKey = previous->wrappedVaultKey;
            file.wrappingIv = previous->wrappingIv;
            file.wrappingTag = previous->wrappingTag;
            payloadKey = &*vaultKey;
            break;
        case VaultFileForm::legacy:
            // Without the parameters the master key could not be derived from the password again,
            // so the save stops before anything is encrypted.
            if (!kdf)
                throw VaultServiceException(
                    QStringLiteral("Tresor kann nicht gespeichert werden: Keine KDF-Konfiguration."),
                    ErrorKind::corrupt);
            file.version = 1;
            file.kdf = kdf;
            break;
    }
    fillPayload(file, plaintext, *payloadKey, deviceId, nowMs);
    if (previous)
        copyRecoveryBlock(file, *previous);
    return file;
}

VaultFile buildWrappedVaultFile(const QString& plaintext, const SecureBytes& vaultKey, const SecureBytes& masterKey,
                                const KdfParams& kdf, const QString& deviceId, qint64 nowMs) {
    return buildWrappedVaultFile(utf8Bytes(plaintext), vaultKey, masterKey, kdf, deviceId, nowMs);
}

// `kdf` must be the parameters `masterKey` was derived under: opening derives from `file.kdf` and
// unwraps this slot with the result.
VaultFile buildWrappedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey, const SecureBytes& masterKey,
                                const KdfParams& kdf, const QString& deviceId, qint64 nowMs) {
    return buildWrappedVaultFile(plaintext, vaultKey, wrapKey(vaultKey, masterKey), kdf, deviceId, nowMs);
}

VaultFile buildWrappedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey,
                                const EncryptedBlob& wrappedKey, const KdfParams& kdf, const QString& deviceId,
                                qint64 nowMs) {
    VaultFile file;
    file.version = 1;
    file.kdf = kdf;
    fillPayload(file, plaintext, vaultKey, deviceId, nowMs);
    file.setWrappedKey(wrappedKey);
    return file;
}

// The member's KDF parameters stay inside `slot` and `file.kdf` is left unset, so the file opens
// through its member slot.
VaultFile buildSharedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey, const QString& memberId,
                               const VaultMember& slot, const QString& deviceId, qint64 nowMs) {
    VaultFile file;
    file.version = 2;
    file.shared = true;
    VaultMembers members;
    members.insertOrAssign(memberId, slot);
    file.members = std::move(members);
    fillPayload(file, plaintext, vaultKey, deviceId, nowMs);
    return file;
}

}  // namespace lockmere

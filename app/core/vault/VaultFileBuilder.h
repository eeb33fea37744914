#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/EncryptedBlob.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultFile.h"

#include <QString>

#include <optional>

namespace lockmere {

// The forms a saved vault file takes.
enum class VaultFileForm {
    shared,           // version 2, the member slots of the previous file, payload under the vault key
    wrappedPersonal,  // version 1, `kdf` and the personal slot of the previous file, payload under the vault key
    legacy,           // version 1, `kdf`, no slot, payload under the master key
};

// Which form a save writes. The shared form is chosen only when the previous file really has
// member slots: a shared-flagged file opened through its personal slot would otherwise be
// rewritten without any slot and never open again.
VaultFileForm chooseSaveForm(const std::optional<VaultFile>& previous, bool hasVaultKey);

// Encrypts `plaintext` (the payload JSON as UTF-8) into a new file of the form `chooseSaveForm` gives,
// with a fresh nonce and `sync` {nowMs, deviceId, checksum of the plaintext}. The recovery block
// is taken over from `previous`, and so is the personal slot together with the `kdf` it was
// wrapped under (`kdf` only stands in when `previous` has none, and serves the legacy form). Fails with
// VaultServiceException when the legacy form has no `kdf`, with VaultCryptoException when the encryption fails.
VaultFile buildSavedVaultFile(const SecureBytes& plaintext, const std::optional<VaultFile>& previous,
                              const SecureBytes& masterKey, const std::optional<SecureBytes>& vaultKey,
                              const std::optional<KdfParams>& kdf, const QString& deviceId, qint64 nowMs);
VaultFile buildSavedVaultFile(const QString& plaintext, const std::optional<VaultFile>& previous,
                              const SecureBytes& masterKey, const std::optional<SecureBytes>& vaultKey,
                              const std::optional<KdfParams>& kdf, const QString& deviceId, qint64 nowMs);

// A version-1 file whose payload is encrypted under `vaultKey` and whose personal slot wraps
// `vaultKey` under `masterKey`; no recovery block.
VaultFile buildWrappedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey, const SecureBytes& masterKey,
                                const KdfParams& kdf, const QString& deviceId, qint64 nowMs);
VaultFile buildWrappedVaultFile(const QString& plaintext, const SecureBytes& vaultKey, const SecureBytes& masterKey,
                                const KdfParams& kdf, const QString& deviceId, qint64 nowMs);
// The same with a slot wrapped beforehand (`wrappedKey` under the master key of `kdf`).
VaultFile buildWrappedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey,
                                const EncryptedBlob& wrappedKey, const KdfParams& kdf, const QString& deviceId,
                                qint64 nowMs);

// A version-2 shared file with exactly one member slot (`slot`, keyed by `memberId`) and the
// payload under `vaultKey`; no top-level slot, no recovery block.
VaultFile buildSharedVaultFile(const SecureBytes& plaintext, const SecureBytes& vaultKey, const QString& memberId,
                               const VaultMember& slot, const QString& deviceId, qint64 nowMs);

// The recovery block (`recoveryEnabled` and its four values) of `source` into `target`.
void copyRecoveryBlock(VaultFile& target, const VaultFile& source);
void clearRecoveryBlock(VaultFile& file);

}  // namespace lockmere

// The recovery slots of every vault on this device, and the reset of the master password with a
// recovery code.

#include "app/core/recovery/VaultRecovery.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/core/recovery/RecoverySeed.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultServiceSupport.h"

#include <exception>

namespace lockmere {

using vault_support::hasMembers;

namespace {

// Wipes a secret text when the operation ends, however it ends.
struct WipeOnExit {
    QString& text;
    ~WipeOnExit() { wipe(text); }
};

// Whether the payload of `file` (as it is on disk now) is encrypted with `vaultKey`.
bool payloadOpensWith(const VaultFile& file, const SecureBytes& vaultKey) {
    try {
        QString plaintext = decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey);
        wipe(plaintext);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// How the master password reaches a vault's key: the member slot of the record's user id in a
// shared file, else the personal slot.
bool isMemberForm(const VaultFile& file, const VaultRecord& record) {
    return file.isSharedForm() && hasMembers(file) && record.userId.has_value();
}

}  // namespace

bool VaultRecovery::isRecoveryEnabled() const {
    const VaultFile* file = vault_ ? vault_->file() : nullptr;
    return file && file->hasRecoverySlot();
}

QCoro::Task<QString> VaultRecovery::enable(VaultRef<RecoveryVault> vault, QString password,
                                           std::optional<QString> code) {
    if (!vault || !vault->isUnlockedWithData())
        throw vaultMustBeUnlockedError();
    WipeOnExit wipePassword{password};
    co_await vault->checkMasterPassword(password, wrongMasterPasswordText());
    if (!vault)
        throw vaultLockedError();
    QString inForce = code && isRecoveryCodeValid(*code) ? *code : generateRecoveryCode();
    co_await writeSlots(vault, inForce, password);
    co_return QString(inForce);
}

QCoro::Task<QString> VaultRecovery::regenerate(VaultRef<RecoveryVault> vault, QString password) {
    QString code = co_await enable(vault, std::move(password), std::nullopt);
    co_return QString(code);
}

QCoro::Task<void> VaultRecovery::writeSlots(VaultRef<RecoveryVault> vault, QString code, QString password) {
    SecureBytes seed = deriveRecoverySeed(code);
    QString recoveryPwd = recoveryPassword(seed);
    seed.clear();
    WipeOnExit wipeRecoveryPassword{recoveryPwd};

    const QList<VaultRecord> records = co_await VaultRegistry::load();
    if (!vault)
        co_return;
    for (const VaultRecord& record : records) {
        const QString filePath = vaultFilePath(record.id);
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file)
            continue;
        KdfParams slotKdf;
        EncryptedBlob slot;
        if (isMemberForm(*file, record)) {
            const VaultMember* member = file->members->find(*record.userId);
            if (!member)
                continue;
            slotKdf = member->kdf;
            slot = EncryptedBlob{member->wrappedVaultKey, member->wrappingIv, member->wrappingTag};
        } else {
            if (!file->hasWrappedKey() || !file->kdf)
                continue;
            slotKdf = *file->kdf;
            slot = EncryptedBlob{*file->wrappedVaultKey, *file->wrappingIv, *file->wrappingTag};
        }
        SecureBytes vaultKey;
        try {
            SecureBytes masterKey = co_await vault->deriveKey(password, slotKdf);
            vaultKey = unwrapKey(slot, masterKey);
        } catch (const std::exception&) {
            continue;  // the password does not open this vault
        }
        if (!vault)
            co_return;
        if (vaultKey.empty())
            continue;
        const KdfParams recoveryKdf = vault->newKdfParams();
        SecureBytes recoveryKey = co_await vault->deriveKey(recoveryPwd, recoveryKdf);
        if (!vault)
            co_return;
        const EncryptedBlob wrapped = wrapKey(vaultKey, recoveryKey);
        recoveryKey.clear();

        // The file may have been saved while the keys were derived: the slot goes into the file
        // as it is now, never into the copy read before.
        std::optional<VaultFile> current = readVaultFile(filePath);
        if (!current || !payloadOpensWith(*current, vaultKey))
            continue;
        current->setRecoveryKey(wrapped, recoveryKdf);
        writeVaultFile(filePath, *current);
        vault->takeOverRecoveryBlock(filePath, *current);
    }
    emit vault->events().changed();
}

QCoro::Task<void> VaultRecovery::disable(VaultRef<RecoveryVault> vault, QString password) {
    if (!vault || !vault->isUnlockedWithData())
        throw vaultMustBeUnlockedError();
    WipeOnExit wipePassword{password};
    co_await vault->checkMasterPassword(password, wrongMasterPasswordText());
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    if (!vault)
        co_return;
    for (const VaultRecord& record : records) {
        const QString filePath = vaultFilePath(record.id);
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file || !file->hasRecoverySlot())
            continue;
        clearRecoveryBlock(*file);
        writeVaultFile(filePath, *file);
        vault->takeOverRecoveryBlock(filePath, *file);
    }
    vault->clearCurrentRecoveryBlock();
    emit vault->events().changed();
}

QCoro::Task<int> VaultRecovery::resetPassword(VaultRef<RecoveryVault> vault, QString code, QString newPassword) {
    if (!isRecoveryCodeValid(code))
        throw VaultServiceException(QStringLiteral("Ungueltiger Recovery-Code — bitte alle 24 Woerter pruefen."),
                                    ErrorKind::wrongPassword);
    if (!vault)
        throw vaultLockedError();
    WipeOnExit wipeNewPassword{newPassword};
    // No vault may stay open with a key of the old password: a later save of it would write the
    // old slot back over the new one.
    vault->lockAll();

    SecureBytes seed = deriveRecoverySeed(code);
    QString recoveryPwd = recoveryPassword(seed);
    seed.clear();
    WipeOnExit wipeRecoveryPassword{recoveryPwd};

    const KdfParams newKdf = vault->newKdfParams();
    SecureBytes newKey = co_await vault->deriveKey(newPassword, newKdf);
    if (!vault)
        co_return 0;

    int count = 0;
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    if (!vault)
        co_return 0;
    for (const VaultRecord& record : records) {
        const QString filePath = vaultFilePath(record.id);
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file || !file->hasRecoverySlot())
            continue;
        SecureBytes vaultKey;
        try {
            SecureBytes recoveryKey = co_await vault->deriveKey(recoveryPwd, *file->recoveryKdf);
            vaultKey = unwrapKey(*file->recoveryWrappedVaultKey, *file->recoveryIv, *file->recoveryTag, recoveryKey);
        } catch (const std::exception&) {
            continue;  // the code does not open this vault
        }
        if (!vault)
            co_return 0;
        const EncryptedBlob wrapped = wrapKey(vaultKey, newKey);

        // Re-read after the derivation, and write only a vault whose own slot really takes the
        // new key: a shared file without the record's member id has no slot of this user.
        std::optional<VaultFile> current = readVaultFile(filePath);
        if (!current || !payloadOpensWith(*current, vaultKey))
            continue;
        if (current->isSharedForm() && hasMembers(*current)) {
            if (!record.userId)
                continue;
            const VaultMember* member = current->members->find(*record.userId);
            if (!member)
                continue;
            current->members->insertOrAssign(
                *record.userId,
                VaultMember{member->email, member->role, wrapped.ciphertext, wrapped.iv, wrapped.tag, newKdf});
        } else {
            current->kdf = newKdf;
            current->setWrappedKey(wrapped);
        }
        writeVaultFile(filePath, *current);
        replaceBackupWithCurrent(filePath);
        vault->takeOverRecoveryBlock(filePath, *current);
        ++count;
    }
    newKey.clear();
    if (count == 0)
        throw VaultServiceException(QStringLiteral("Recovery-Code passt zu keinem Tresor auf diesem Geraet."),
                                    ErrorKind::wrongPassword);
    // Whatever was unlocked meanwhile holds keys of the old password.
    vault->lockAll();
    co_return count;
}

}  // namespace lockmere

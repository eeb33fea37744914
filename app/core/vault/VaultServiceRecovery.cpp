// The master password and the recovery slots: changing the password of the current vault,
// writing and clearing the recovery slots of every vault, and the reset with a recovery code.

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
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"
#include "app/core/vault/VaultServiceSupport.h"

#include <QPointer>

#include <exception>

namespace lockmere {

using vault_support::hasMembers;

namespace {

const QString kWrongCurrentPasswordText = QStringLiteral("Aktuelles Passwort ist falsch.");

// Wipes a secret text when the operation ends, however it ends.
struct WipeOnExit {
    QString& text;
    ~WipeOnExit() { wipe(text); }
};

// The member slot this installation uses: the record's user id, else the only member's.
std::optional<QString> ownMemberId(const VaultFile& file, const std::optional<VaultRecord>& record) {
    if (!hasMembers(file))
        return std::nullopt;
    if (record && record->userId)
        return record->userId;
    if (file.members->size() == 1)
        return file.members->items().first().first;
    return std::nullopt;
}

// Whether `candidate` opens the vault's own slot (personal, member, or the legacy payload).
bool passwordKeyOpens(const VaultFile& file, const SecureBytes& candidate, const std::optional<VaultRecord>& record) {
    try {
        if (file.hasWrappedKey()) {
            unwrapKey(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag, candidate);
            return true;
        }
        if (file.isSharedForm() && hasMembers(file)) {
            const std::optional<QString> memberId = ownMemberId(file, record);
            const VaultMember* member = memberId ? file.members->find(*memberId) : nullptr;
            if (!member)
                return false;
            unwrapKey(member->wrappedVaultKey, member->wrappingIv, member->wrappingTag, candidate);
            return true;
        }
        QString plaintext = decryptString(file.data, file.encryption.iv, file.encryption.tag, candidate);
        wipe(plaintext);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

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

bool VaultService::isRecoveryEnabled() const { return current_ && current_->file.hasRecoverySlot(); }

void VaultService::takeOverRecoveryBlock(const QString& filePath, const VaultFile& written) {
    if (current_ && path_ && *path_ == filePath)
        copyRecoveryBlock(current_->file, written);
    for (const QString& id : sessions_.ids()) {
        VaultSession* session = sessions_.find(id);
        if (session && session->path == filePath)
            copyRecoveryBlock(session->file, written);
    }
}

QCoro::Task<void> VaultService::checkMasterPassword(QString password, QString wrongText) {
    // One consistent picture of the slot: the parameters and the file as they are now.
    const std::optional<KdfParams> kdf = this->kdf();
    const std::optional<VaultFile> file = current_ ? std::optional<VaultFile>(current_->file) : std::nullopt;
    const std::optional<VaultRecord> record = selection_.currentRecord();
    if (!kdf || !file)
        throw VaultServiceException(wrongText, ErrorKind::wrongPassword);
    SecureBytes candidate;
    try {
        candidate = co_await deriver_(password, *kdf);
    } catch (const std::exception&) {
        throw VaultServiceException(wrongText, ErrorKind::wrongPassword);
    }
    const bool opens = passwordKeyOpens(*file, candidate, record);
    candidate.clear();
    if (!opens)
        throw VaultServiceException(wrongText, ErrorKind::wrongPassword);
}

// --- Master password ---

QCoro::Task<void> VaultService::changeMasterPassword(QString currentPassword, QString newPassword) {
    QPointer<VaultService> self(this);
    if (!isUnlockedWithData())
        throw vaultLockedError();
    const quint64 epoch = lockEpoch_;
    const std::optional<QString> vaultPath = path_;
    co_await checkMasterPassword(currentPassword, kWrongCurrentPasswordText);
    const KdfParams newKdf = newKdfParams_();
    std::optional<SecureBytes> newKey = co_await deriver_(newPassword, newKdf);
    if (!self)
        throw vaultLockedError();
    // Another vault may have become current, or the vault locked, during the derivations.
    if (epoch != lockEpoch_ || path_ != vaultPath || !isUnlockedWithData()) {
        zeroFillAndDrop(newKey);
        throw vaultLockedError();
    }

    // Everything the save could leave half-changed, for the way back.
    VaultSession& vault = *current_;
    std::optional<SecureBytes> oldKey(std::move(vault.masterKey));
    const std::optional<KdfParams> oldKdf = vault.kdf;
    const VaultFile oldFile = vault.file;
    vault.masterKey = std::move(*newKey);
    newKey.reset();
    vault.kdf = newKdf;
    try {
        if (vault.vaultKey) {
            switch (chooseSaveForm(std::optional<VaultFile>(vault.file), true)) {
                case VaultFileForm::wrappedPersonal:
                    vault.file.setWrappedKey(wrapKey(*vault.vaultKey, vault.masterKey));
                    vault.file.kdf = newKdf;
                    break;
                case VaultFileForm::shared:
                    if (const std::optional<QString> memberId = ownMemberId(vault.file, selection_.currentRecord())) {
                        if (const VaultMember* member = vault.file.members->find(*memberId)) {
                            const EncryptedBlob wrapped = wrapKey(*vault.vaultKey, vault.masterKey);
                            vault.file.members->insertOrAssign(
                                *memberId, VaultMember{member->email, member->role, wrapped.ciphertext, wrapped.iv,
                                                       wrapped.tag, newKdf});
                        }
                    }
                    break;
                case VaultFileForm::legacy:
                    break;  // the save encrypts the payload with the new master key
            }
        }
        save();
        if (path_)
            replaceBackupWithCurrent(*path_);
    } catch (...) {
        // The file on disk still opens with the old password: so must the held key and slot.
        zeroFillAndDrop(vault.masterKey);
        vault.masterKey = std::move(*oldKey);
        oldKey.reset();
        vault.kdf = oldKdf;
        vault.file = oldFile;
        throw;
    }
    zeroFillAndDrop(oldKey);
    emit changed();
}

// --- Recovery slots ---

QCoro::Task<QString> VaultService::enableRecovery(QString password, std::optional<QString> code) {
    if (!isUnlockedWithData())
        throw vaultMustBeUnlockedError();
    WipeOnExit wipePassword{password};
    co_await checkMasterPassword(password, wrongMasterPasswordText());
    QString inForce = code && isRecoveryCodeValid(*code) ? *code : generateRecoveryCode();
    co_await writeRecoverySlots(inForce, password);
    co_return QString(inForce);
}

QCoro::Task<QString> VaultService::regenerateRecoveryCode(QString password) {
    QString code = co_await enableRecovery(std::move(password), std::nullopt);
    co_return QString(code);
}

QCoro::Task<void> VaultService::writeRecoverySlots(QString code, QString password) {
    QPointer<VaultService> self(this);
    SecureBytes seed = deriveRecoverySeed(code);
    QString recoveryPwd = recoveryPassword(seed);
    seed.clear();
    WipeOnExit wipeRecoveryPassword{recoveryPwd};

    const QList<VaultRecord> records = co_await VaultRegistry::load();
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
            SecureBytes masterKey = co_await deriver_(password, slotKdf);
            vaultKey = unwrapKey(slot, masterKey);
        } catch (const std::exception&) {
            continue;  // the password does not open this vault
        }
        if (!self)
            co_return;
        if (vaultKey.empty())
            continue;
        const KdfParams recoveryKdf = newKdfParams_();
        SecureBytes recoveryKey = co_await deriver_(recoveryPwd, recoveryKdf);
        if (!self)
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
        takeOverRecoveryBlock(filePath, *current);
    }
    emit changed();
}

QCoro::Task<void> VaultService::disableRecovery(QString password) {
    if (!isUnlockedWithData())
        throw vaultMustBeUnlockedError();
    WipeOnExit wipePassword{password};
    QPointer<VaultService> self(this);
    co_await checkMasterPassword(password, wrongMasterPasswordText());
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    if (!self)
        co_return;
    for (const VaultRecord& record : records) {
        const QString filePath = vaultFilePath(record.id);
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file || !file->hasRecoverySlot())
            continue;
        clearRecoveryBlock(*file);
        writeVaultFile(filePath, *file);
        takeOverRecoveryBlock(filePath, *file);
    }
    if (current_ && current_->file.hasRecoverySlot())
        clearRecoveryBlock(current_->file);
    emit changed();
}

QCoro::Task<int> VaultService::resetPasswordWithRecoveryCode(QString code, QString newPassword) {
    if (!isRecoveryCodeValid(code))
        throw VaultServiceException(QStringLiteral("Ungueltiger Recovery-Code — bitte alle 24 Woerter pruefen."),
                                    ErrorKind::wrongPassword);
    QPointer<VaultService> self(this);
    WipeOnExit wipeNewPassword{newPassword};
    // No vault may stay open with a key of the old password: a later save of it would write the
    // old slot back over the new one.
    lockAll();

    SecureBytes seed = deriveRecoverySeed(code);
    QString recoveryPwd = recoveryPassword(seed);
    seed.clear();
    WipeOnExit wipeRecoveryPassword{recoveryPwd};

    const KdfParams newKdf = newKdfParams_();
    SecureBytes newKey = co_await deriver_(newPassword, newKdf);
    if (!self)
        co_return 0;

    int count = 0;
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    for (const VaultRecord& record : records) {
        const QString filePath = vaultFilePath(record.id);
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file || !file->hasRecoverySlot())
            continue;
        SecureBytes vaultKey;
        try {
            SecureBytes recoveryKey = co_await deriver_(recoveryPwd, *file->recoveryKdf);
            vaultKey = unwrapKey(*file->recoveryWrappedVaultKey, *file->recoveryIv, *file->recoveryTag, recoveryKey);
        } catch (const std::exception&) {
            continue;  // the code does not open this vault
        }
        if (!self)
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
        takeOverRecoveryBlock(filePath, *current);
        ++count;
    }
    newKey.clear();
    if (count == 0)
        throw VaultServiceException(QStringLiteral("Recovery-Code passt zu keinem Tresor auf diesem Geraet."),
                                    ErrorKind::wrongPassword);
    // Whatever was unlocked meanwhile holds keys of the old password.
    lockAll();
    co_return count;
}

}  // namespace lockmere

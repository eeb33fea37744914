// The master password: checking and changing it for the current vault, and the held copies of a
// file whose recovery block was written beside the service.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/storage/VaultFiles.h"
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

}  // namespace

void VaultService::clearCurrentRecoveryBlock() {
    if (current_ && current_->file.hasRecoverySlot())
        clearRecoveryBlock(current_->file);
}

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

}  // namespace lockmere

// Sharing: converting the current vault into a shared vault, making invitations, accepting one,
// and taking a company vault made elsewhere in as a background session.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/InvitationCode.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"

#include <QPointer>

namespace lockmere {

namespace {

const QString kAlreadySharedText = QStringLiteral("Tresor ist bereits ein geteilter Tresor.");
const QString kNotSharedText = QStringLiteral("Nur geteilte Tresore können Einladungen erstellen.");

// Replaces the row of `record` and returns the registry as saved.
QCoro::Task<QList<VaultRecord>> storeRecord(VaultRecord record) {
    co_await VaultRegistry::update(record);
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    co_return loaded;
}

}  // namespace

QCoro::Task<void> VaultService::convertToSharedVault(QString memberKey, QString email) {
    if (!isUnlockedWithData() || !current_->kdf)
        throw vaultLockedError();
    if (current_->file.isSharedForm())
        throw VaultServiceException(kAlreadySharedText, ErrorKind::invalid);
    QPointer<VaultService> self(this);

    // Built and written before anything of the service changes: a failed write leaves the old
    // file, the old key and the old registry row as they were (the new key wipes itself).
    VaultSession& vault = *current_;
    SecureBytes vaultKey = newVaultKey();
    const EncryptedBlob wrapped = wrapKey(vaultKey, vault.masterKey);
    const VaultMember owner{email, VaultMemberRole::owner, wrapped.ciphertext, wrapped.iv, wrapped.tag, *vault.kdf};
    const SecureBytes plaintext = encodePayloadUtf8(vault.data);
    VaultFile file = buildSharedVaultFile(plaintext, vaultKey, memberKey, owner, deviceId_, Clock::nowMs());
    const QString filePath = path_.value_or(defaultVaultFilePath());
    writeVaultFile(filePath, file);

    zeroFillAndDrop(vault.vaultKey);
    vault.vaultKey = std::move(vaultKey);
    vault.file = std::move(file);
    vault.path = filePath;
    path_ = filePath;
    // The file as written here: a download applied next is not refused as a change from elsewhere.
    noteOnDisk(vault);

    if (currentRecord_) {
        VaultRecord record = *currentRecord_;
        record.isShared = true;
        record.role = QStringLiteral("owner");
        record.userId = memberKey;
        currentRecord_ = record;
        QList<VaultRecord> saved = co_await storeRecord(record);
        if (!self)
            co_return;
        records_ = std::move(saved);
    }
    emit saved(currentVaultId());
    emit changed();
}

CreatedInvitation VaultService::createInvitation() {
    if (!isUnlockedWithData())
        throw vaultLockedError();
    if (!current_->vaultKey || !current_->file.isSharedForm())
        throw VaultServiceException(kNotSharedText, ErrorKind::invalid);
    CreatedInvitation invitation;
    invitation.code = generateInvitationCode();
    SecureBytes key = deriveInvitationKey(invitation.code);  // wiped when it goes, thrown or not
    const EncryptedBlob wrapped = wrapKey(*current_->vaultKey, key);
    key.clear();
    invitation.wrappedVaultKey = wrapped.ciphertext;
    invitation.wrappingIv = wrapped.iv;
    invitation.wrappingTag = wrapped.tag;
    return invitation;
}

QCoro::Task<VaultRecord> VaultService::addSharedVaultFromInvitation(InvitationAcceptance acceptance) {
    QPointer<VaultService> self(this);
    std::optional<SecureBytes> vaultKey;
    {
        SecureBytes invitationKey = deriveInvitationKey(acceptance.code);
        // A wrong code fails here, before anything is derived, stored or sent.
        vaultKey = unwrapKey(acceptance.wrappedVaultKey, acceptance.wrappingIv, acceptance.wrappingTag, invitationKey);
    }
    std::optional<SecureBytes> memberKey;
    PendingMemberSlot slot;
    try {
        // The new slot opens only with the password typed here: a typo would make the shared
        // vault unopenable, so the password must be the one of the open vault.
        co_await checkMasterPassword(acceptance.masterPassword, wrongMasterPasswordText());
        if (!self)
            throw vaultLockedError();
        slot.kdf = newKdfParams_();
        memberKey = co_await deriver_(acceptance.masterPassword, slot.kdf);
        if (!self)
            throw vaultLockedError();
        const EncryptedBlob wrapped = wrapKey(*vaultKey, *memberKey);
        slot.wrappedVaultKey = wrapped.ciphertext;
        slot.wrappingIv = wrapped.iv;
        slot.wrappingTag = wrapped.tag;
    } catch (...) {
        vaultKey.reset();
        memberKey.reset();
        throw;
    }
    vaultKey.reset();
    memberKey.reset();

    VaultRecord record = co_await VaultRegistry::add(acceptance.vaultName);
    record.isShared = true;
    record.sharedVaultId = acceptance.shareKey;
    record.ownerEmail = acceptance.ownerEmail;
    record.role = QStringLiteral("editor");
    record.userId = acceptance.userId;
    QList<VaultRecord> saved = co_await storeRecord(record);
    if (!self)
        co_return record;
    records_ = std::move(saved);
    pendingMemberSlot_ = std::move(slot);
    emit changed();
    co_return record;
}

QCoro::Task<void> VaultService::updateVaultRecord(VaultRecord record) {
    QPointer<VaultService> self(this);
    QList<VaultRecord> saved = co_await storeRecord(record);
    if (!self)
        co_return;
    records_ = std::move(saved);
    if (currentRecord_ && currentRecord_->id == record.id)
        currentRecord_ = record;
    emit changed();
}

void VaultService::addBackgroundSession(const QString& vaultId, VaultSession session) {
    if (auto replaced = sessions_.insertOrReplace(vaultId, std::move(session)))
        wipeSession(*replaced);
}

}  // namespace lockmere

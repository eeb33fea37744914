// Sharing: converting the current vault into a shared vault, making invitations, accepting one,
// and taking a company vault made elsewhere in as a background session.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/InvitationCode.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"

#include <QPointer>

#include <functional>

namespace lockmere {

namespace {

const QString kAlreadySharedText = QStringLiteral("Tresor ist bereits ein geteilter Tresor.");
const QString kNotSharedText = QStringLiteral("Nur geteilte Tresore können Einladungen erstellen.");

// The key of this account's member slot: the user id, else the account e-mail, else "member".
QString memberIdOf(const VaultRecord& record, const InvitationAcceptance& acceptance) {
    if (record.userId && !record.userId->isEmpty())
        return *record.userId;
    return acceptance.memberEmail.isEmpty() ? QStringLiteral("member") : acceptance.memberEmail;
}

// Stands in for a shared vault's contents that have not arrived: no entries, this member's slot,
// and a time older than any copy, so that the first sync takes the server's copy (keeping this
// slot) instead of uploading this one over it.
VaultFile standInForContents(const SecureBytes& vaultKey, const QString& memberId, const VaultMember& own,
                             const QString& deviceId) {
    const SecureBytes plaintext = encodePayloadUtf8(VaultData::create());
    return buildSharedVaultFile(plaintext, vaultKey, memberId, own, deviceId, 0);
}

// The server's copy of the shared vault with this member's slot added, newer than that copy so
// that the first sync here uploads the slot. Only the vault whose key the invitation gave is
// taken, and only in shared form.
VaultFile withMemberSlot(const QString& fetched, const SecureBytes& vaultKey, const QString& memberId,
                         const VaultMember& own, const QString& deviceId) {
    VaultFile file = VaultFile::parse(fetched);
    // It came from elsewhere: no key slot may make an unlock here take minutes.
    checkForeignKdfParams(file);
    if (!file.isSharedForm())
        throw VaultServiceException(QStringLiteral("Die Daten vom Server sind kein geteilter Tresor."),
                                    ErrorKind::corrupt);
    QString plaintext = decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey);
    try {
        VaultData::decode(plaintext);
    } catch (...) {
        wipe(plaintext);
        throw;
    }
    wipe(plaintext);
    if (!file.members)
        file.members = VaultMembers();
    file.members->insertOrAssign(memberId, own);
    file.sync.lastModified = Clock::nowMs();
    file.sync.deviceId = deviceId;
    return file;
}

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
    // The service wrote this file itself: a download that follows must not take it for a change
    // by another program.
    noteOnDisk(vault);
    path_ = filePath;

    if (selection_.current()) {
        VaultRecord record = *selection_.current();
        record.isShared = true;
        record.role = QStringLiteral("owner");
        record.userId = memberKey;
        selection_.update(record);
        QList<VaultRecord> saved = co_await storeRecord(record);
        if (!self)
            co_return;
        selection_.setRecords(std::move(saved));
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

QCoro::Task<AcceptedVault> VaultService::acceptInvitation(InvitationAcceptance acceptance, InvitationBackend& backend) {
    QPointer<VaultService> self(this);
    std::optional<SecureBytes> vaultKey;
    {
        SecureBytes invitationKey = deriveInvitationKey(acceptance.code);
        // A wrong code fails here, before anything is derived, stored or sent.
        vaultKey = unwrapKey(acceptance.wrappedVaultKey, acceptance.wrappingIv, acceptance.wrappingTag, invitationKey);
    }
    MemberSlot slot;
    {
        // The new slot opens only with the password typed here: a typo would make the shared
        // vault unopenable, so the password must be the one of the open vault.
        co_await checkMasterPassword(acceptance.masterPassword, wrongMasterPasswordText());
        if (!self)
            throw vaultLockedError();
        slot.kdf = newKdfParams_();
        const SecureBytes memberKey = co_await deriver_(acceptance.masterPassword, slot.kdf);
        if (!self)
            throw vaultLockedError();
        const EncryptedBlob wrapped = wrapKey(*vaultKey, memberKey);
        slot.wrappedVaultKey = wrapped.ciphertext;
        slot.wrappingIv = wrapped.iv;
        slot.wrappingTag = wrapped.tag;
    }
    const VaultMember own{acceptance.memberEmail, VaultMemberRole::editor, slot.wrappedVaultKey,
                          slot.wrappingIv,        slot.wrappingTag,        slot.kdf};
    const QString deviceId = deviceId_;

    VaultRecord record = co_await VaultRegistry::add(acceptance.vaultName);
    record.isShared = true;
    record.sharedVaultId = acceptance.shareKey;
    record.ownerEmail = acceptance.ownerEmail;
    record.role = QStringLiteral("editor");
    record.userId = acceptance.userId;
    const QString filePath = vaultFilePath(record.id);
    std::optional<QString> serverUserId;
    std::exception_ptr refused;
    try {
        co_await VaultRegistry::update(record);
        // Written before the server hears of this member: a folder that cannot take the file
        // fails here, with nothing sent; and once the server has accepted, the vault opens here
        // whatever happens afterwards.
        writeVaultFile(filePath, standInForContents(*vaultKey, memberIdOf(record, acceptance), own, deviceId));
        QCoro::Task<std::optional<QString>> accepting = backend.acceptWithSlot(slot);
        serverUserId = co_await std::move(accepting);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        // The server does not know this member: a vault that could never sync is not kept.
        try {
            co_await VaultRegistry::remove(record.id);
        } catch (const std::exception& e) {
            logFailure(lcVaultService(), QStringLiteral("acceptInvitation: added vault not removed"), e);
        }
        std::rethrow_exception(refused);
    }

    // From here on the server counts this account as a member: nothing is undone any more.
    AcceptedVault accepted{record, false, QString()};
    if (serverUserId && !serverUserId->isEmpty() && !record.userId) {
        accepted.record.userId = serverUserId;
        try {
            co_await VaultRegistry::update(accepted.record);
        } catch (const std::exception& e) {
            // The stand-in file's only slot still opens without the id.
            logFailure(lcVaultService(), QStringLiteral("acceptInvitation: user id not stored"), e);
        }
    }
    const QString memberId = memberIdOf(accepted.record, acceptance);
    std::optional<VaultFile> contents;
    try {
        QCoro::Task<std::optional<QString>> fetching = backend.sharedVaultFile();
        const std::optional<QString> fetched = co_await std::move(fetching);
        if (fetched)
            contents = withMemberSlot(*fetched, *vaultKey, memberId, own, deviceId);
        else
            accepted.missing = QStringLiteral("Der Server hält noch keine Daten des geteilten Tresors.");
    } catch (const std::exception& e) {
        accepted.missing = lockmere::errorText(e);
    }
    if (!contents && memberId != memberIdOf(record, acceptance))
        contents = standInForContents(*vaultKey, memberId, own, deviceId);
    vaultKey.reset();
    if (contents) {
        try {
            // In turn with the service's other writes; a new vault has no session to race with.
            std::function<QCoro::Task<void>()> write = [filePath, file = *contents]() -> QCoro::Task<void> {
                writeVaultFile(filePath, file);
                co_return;
            };
            if (self) {
                // Named: GCC 12 destroys a temporary inside a co_await expression twice.
                QCoro::Task<void> queued = mutationQueue<void>(std::move(write));
                co_await std::move(queued);
            } else {
                writeVaultFile(filePath, *contents);
            }
            accepted.complete = accepted.missing.isEmpty();
        } catch (const std::exception& e) {
            accepted.missing = lockmere::errorText(e);
        }
    }
    if (!accepted.complete)
        qCWarning(lcVaultService).noquote() << "acceptInvitation: contents not stored:" << accepted.missing;

    QList<VaultRecord> loaded;
    try {
        loaded = co_await VaultRegistry::load();
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("acceptInvitation: registry not reloaded"), e);
    }
    if (self && !loaded.isEmpty()) {
        selection_.setRecords(std::move(loaded));
        emit changed();
    }
    co_return accepted;
}

QCoro::Task<void> VaultService::updateVaultRecord(VaultRecord record) {
    QPointer<VaultService> self(this);
    QList<VaultRecord> saved = co_await storeRecord(record);
    if (!self)
        co_return;
    selection_.setRecords(std::move(saved));
    selection_.update(record);
    emit changed();
}

void VaultService::addBackgroundSession(const QString& vaultId, VaultSession session) {
    if (auto replaced = sessions_.insertOrReplace(vaultId, std::move(session)))
        wipeSession(*replaced);
}

}  // namespace lockmere

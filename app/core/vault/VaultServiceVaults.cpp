// Several vaults: the selection and combined list, switching, creating, deleting and renaming
// vaults, and the operations through which the sync service applies downloads.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/KeySlotMerge.h"
#include "app/core/model/VaultMerge.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/FirmKeys.h"
#include "app/core/vault/SessionPayload.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"
#include "app/core/vault/VaultServiceSupport.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace lockmere {

using vault_support::hasMembers;

namespace {

// Whether `masterKey` still opens the key slot of `file` that this installation uses: the member
// slot of `userId` (or the only one, or any when neither is known), else the personal slot. A
// legacy file has no slot; its payload was just decrypted with the master key.
bool slotOpensWith(const VaultFile& file, const SecureBytes& masterKey, const std::optional<QString>& userId) {
    auto opens = [&](const QString& wrapped, const QString& iv, const QString& tag) {
        try {
            SecureBytes key = unwrapKey(wrapped, iv, tag, masterKey);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (hasMembers(file)) {
        const VaultMembers& members = *file.members;
        if (userId && members.contains(*userId)) {
            const VaultMember* member = members.find(*userId);
            return opens(member->wrappedVaultKey, member->wrappingIv, member->wrappingTag);
        }
        for (const auto& [id, member] : members) {
            if (opens(member.wrappedVaultKey, member.wrappingIv, member.wrappingTag))
                return true;
        }
        return false;
    }
    if (file.hasWrappedKey())
        return opens(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag);
    return true;
}

struct DecryptedDownload {
    VaultFile file;
    VaultData data;
};

// Parses a downloaded file and decrypts its payload with the held key; fails before anything
// is written when the key does not fit or a key slot asks for too much work.
DecryptedDownload decryptDownload(const QString& fileJson, const SecureBytes& payloadKey) {
    DecryptedDownload result{VaultFile::parse(fileJson), VaultData()};
    // It came from elsewhere: no key slot may make the next unlock here take minutes.
    checkForeignKdfParams(result.file);
    QString plaintext =
        decryptString(result.file.data, result.file.encryption.iv, result.file.encryption.tag, payloadKey);
    try {
        result.data = VaultData::decode(plaintext);
    } catch (...) {
        wipe(plaintext);
        throw;
    }
    wipe(plaintext);
    return result;
}

// A shared vault's download can come from a device that has not seen this installation's member
// slot yet (the owner saved before the new member's first upload): the held slot is kept, else
// the vault would no longer open here.
void keepOwnMemberSlot(VaultFile& download, const VaultFile* local, const std::optional<QString>& userId) {
    if (!userId || !local || !local->members || !download.isSharedForm())
        return;
    const VaultMember* own = local->members->find(*userId);
    if (!own)
        return;
    if (!download.members)
        download.members = VaultMembers();
    if (!download.members->contains(*userId))
        download.members->insertOrAssign(*userId, *own);
}

// A download replaces the whole file: when another program changed it since this service read
// or wrote it, nothing is replaced (the next save merges that change, and the next sync the rest).
void refuseIfChangedOnDisk(const VaultSession& session, const QString& filePath) {
    bool unchanged = true;
    try {
        unchanged = !session.onDisk || session.path != filePath || session.onDisk->matches(filePath);
    } catch (const std::exception&) {
        unchanged = false;
    }
    if (!unchanged)
        throw VaultServiceException(QStringLiteral("Die Tresor-Datei wurde von einem anderen Programm geändert; "
                                                   "die Daten vom Server wurden nicht übernommen."),
                                    ErrorKind::storage);
}

// Takes the row a failed creation added out of the registry again, with any file written for it.
QCoro::Task<void> dropAddedRecord(QString vaultId) {
    try {
        auto guard = co_await VaultRegistry::lock().lock();
        QList<VaultRecord> records = co_await VaultRegistry::load();
        records.removeIf([&](const VaultRecord& r) { return r.id == vaultId; });
        const QString filePath = vaultFilePath(vaultId);
        if (vaultFileExists(filePath))
            deleteVaultFiles(filePath);
        co_await writeRegistryFile(vaultBaseDirectory(), records);
    } catch (const std::exception& e) {
        qCWarning(lcVaultService).noquote() << "createVault: added registry row not removed:" << lockmere::errorText(e);
    }
}

// The registry as stored; when it cannot be read, the failure is logged under `what` and the list
// is empty.
QCoro::Task<QList<VaultRecord>> loadRegistryOrLog(QString what) {
    try {
        co_return co_await VaultRegistry::load();
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), what, e);
    }
    co_return QList<VaultRecord>();
}

// Makes sure the registry has the row of the first vault (`default.lockmere`) and returns the
// registry. A missing registry adopts the file on its own; an existing one without that row
// gets it appended.
QCoro::Task<QList<VaultRecord>> registerFirstVault() {
    auto guard = co_await VaultRegistry::lock().lock();
    QList<VaultRecord> records = co_await VaultRegistry::load();
    const QString defaultId = QLatin1String(kDefaultVaultId);
    for (const VaultRecord& record : records) {
        if (record.id == defaultId)
            co_return records;
    }
    VaultRecord first;
    first.id = defaultId;
    first.name = QStringLiteral("Standard");
    first.createdAt = Clock::now();
    first.isDefault = std::none_of(records.begin(), records.end(), [](const VaultRecord& r) { return r.isDefault; });
    records.append(first);
    co_await writeRegistryFile(vaultBaseDirectory(), records);
    co_return records;
}

}  // namespace

// --- Selection and combined list ---

void VaultService::setVaultVisible(const QString& vaultId, bool selected) {
    selection_.setVisible(vaultId, selected);
    emit changed();
}

bool VaultService::isVaultUnlocked(const QString& vaultId) const {
    return sessions_.contains(vaultId) || (selection_.isCurrent(vaultId) && isUnlockedWithData());
}

QList<VaultEntryRef> VaultService::visibleEntries() const {
    QList<VaultEntryRef> result;
    for (const QString& id : visibleVaultIds()) {
        const std::optional<VaultRecord> record = findRecord(id);
        const QList<VaultEntry>* entries = nullptr;
        QString name;
        bool firm = false;
        if (selection_.isCurrent(id) && isUnlockedWithData()) {
            entries = &current_->data.entries;
            name = selection_.current()->name;
            firm = selection_.current()->isFirmVault;
        } else if (const VaultSession* session = sessions_.find(id)) {
            entries = &session->data.entries;
            name = record ? record->name : id;
            firm = record && record->isFirmVault;
        }
        if (!entries)
            continue;
        for (const VaultEntry& entry : *entries)
            result.append(VaultEntryRef{entry, id, name, firm});
    }
    return result;
}

// --- Switching ---

void VaultService::parkCurrentVault() {
    if (!current_)
        return;
    if (!isUnlockedWithData() || !selection_.current()) {
        dropCurrentVault();
        return;
    }
    std::unique_ptr<VaultSession> parked = std::move(current_);
    if (auto replaced = sessions_.insertOrReplace(selection_.current()->id, std::move(*parked)))
        wipeSession(*replaced);
}

QCoro::Task<void> VaultService::switchVault(VaultRecord target) {
    QPointer<VaultService> self(this);
    const QString targetPath = vaultFilePath(target.id);
    // A vault that the background unlock is opening right now ends up as a session first.
    if (std::shared_ptr<Completion> running = backgroundUnlockDone_) {
        co_await *running;
        if (!self)
            co_return;
        if (backgroundUnlockDone_ == running)
            backgroundUnlockDone_.reset();
    }
    // The vault left behind moves, as it is, into the parked sessions; the target's session (if
    // any) moves out of them into the current slot.
    parkCurrentVault();
    std::optional<VaultSession> session = sessions_.take(target.id);
    path_ = targetPath;
    selection_.select(target);
    rememberLastActiveVault(target.id);

    if (!session) {
        bool exists = false;
        try {
            exists = vaultFileExists(targetPath);
        } catch (const std::exception& e) {
            logFailure(lcVaultService(), QStringLiteral("switchVault: checking the vault file"), e);
        }
        state_ = exists ? VaultState::locked : VaultState::uninitialized;
        errorText_.reset();
        if (const auto failure = backgroundUnlockErrors_.constFind(target.id);
            failure != backgroundUnlockErrors_.constEnd())
            errorText_ = QStringLiteral("Hintergrund-Unlock: ") + *failure;
        emit changed();
        emit vaultSwitched(target.id);
        co_return;
    }
    current_ = std::make_unique<VaultSession>(std::move(*session));
    setVaultState(VaultState::unlocked);
    restartAutoLockTimer();
    emit vaultSwitched(target.id);
}

// --- Creating, deleting, renaming ---

QCoro::Task<void> VaultService::createFirstVault(QString password) {
    QPointer<VaultService> self(this);
    const QString filePath = defaultVaultFilePath();
    // Never written over: a vault that exists there (one whose selected file went missing, say)
    // would be lost together with everything in it.
    bool exists = true;
    try {
        exists = vaultFileExists(filePath);
    } catch (const std::exception& e) {
        qCWarning(lcVaultService).noquote() << "createFirstVault: not checkable:" << lockmere::errorText(e);
    }
    if (exists) {
        setVaultError(vaultNotCreatedText());
        throw VaultServiceException(vaultNotCreatedText(), ErrorKind::storage);
    }
    const quint64 epoch = lockEpoch_;
    setVaultState(VaultState::loading);
    std::optional<SecureBytes> masterKey;
    try {
        const KdfParams kdf = newKdfParams_();
        masterKey = co_await deriver_(password, kdf);
        if (!self)
            co_return;
        if (epoch != lockEpoch_)
            throw vaultLockedError();
        SecureBytes vaultKey = newVaultKey();
        VaultData data = VaultData::create();
        VaultFile file =
            buildWrappedVaultFile(encodePayloadUtf8(data), vaultKey, *masterKey, kdf, deviceId_, Clock::nowMs());
        if (vaultFileExists(filePath))
            throw VaultServiceException(vaultNotCreatedText(), ErrorKind::storage);
        writeVaultFile(filePath, file);

        VaultSession opened{std::move(data), std::move(file), std::move(*masterKey), std::move(vaultKey), kdf,
                            filePath};
        masterKey.reset();
        path_ = filePath;
        installCurrentVault(std::move(opened));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (masterKey)
            zeroFillAndDrop(masterKey);
        if (self && epoch == lockEpoch_)
            setVaultError(vaultNotCreatedText());
        std::rethrow_exception(failure);
    }
    // The vault gets its registry row at once, so that it counts as the current vault from now
    // on (a recovery block written during setup reaches the held file and every later save).
    QList<VaultRecord> records;
    try {
        records = co_await registerFirstVault();
    } catch (const std::exception& e) {
        qCWarning(lcVaultService).noquote() << "createFirstVault: registry not written:" << lockmere::errorText(e);
    }
    if (!self)
        co_return;
    if (!records.isEmpty()) {
        selection_.setRecords(records);
        selection_.select(findRecord(QLatin1String(kDefaultVaultId)));
    }
    if (epoch != lockEpoch_ || !current_)
        co_return;
    setVaultState(VaultState::unlocked);
    restartAutoLockTimer();
}

NewVaultKeyMaterial VaultService::newVaultKeyMaterial() const {
    if (!current_)
        throw VaultServiceException(vaultNotUnlockedText(), ErrorKind::locked);
    NewVaultKeyMaterial material{newVaultKey(), current_->kdf ? *current_->kdf : newKdfParams_(), EncryptedBlob()};
    material.wrappedKey = wrapKey(material.vaultKey, current_->masterKey);
    return material;
}

QCoro::Task<VaultRecord> VaultService::createVault(QString name) {
    if (!current_)
        throw VaultServiceException(vaultNotUnlockedText(), ErrorKind::locked);
    QPointer<VaultService> self(this);
    VaultRecord record = co_await VaultRegistry::add(name);
    std::exception_ptr failure;
    try {
        if (!self || !current_)
            throw VaultServiceException(vaultNotUnlockedText(), ErrorKind::locked);  // locked while the row was added
        const QString newPath = vaultFilePath(record.id);
        NewVaultKeyMaterial material = newVaultKeyMaterial();
        VaultData data = VaultData::create();
        VaultFile file = buildWrappedVaultFile(encodePayloadUtf8(data), material.vaultKey, material.wrappedKey,
                                               material.kdf, deviceId_, Clock::nowMs());
        writeVaultFile(newPath, file);
        VaultSession session{
            std::move(data), std::move(file), current_->masterKey.clone(), std::move(material.vaultKey),
            material.kdf,    newPath};
        noteOnDisk(session);
        if (auto replaced = sessions_.insertOrReplace(record.id, std::move(session)))
            wipeSession(*replaced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await dropAddedRecord(record.id);
        std::rethrow_exception(failure);
    }
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    if (self) {
        selection_.setRecords(std::move(loaded));
        emit changed();
    }
    co_return record;
}

QCoro::Task<void> VaultService::deleteVault(QString vaultId) {
    if (selection_.isCurrent(vaultId))
        throw VaultServiceException(QStringLiteral("Aktiver Tresor kann nicht gelöscht werden. Bitte zuerst wechseln."),
                                    ErrorKind::invalid);
    QPointer<VaultService> self(this);
    if (auto session = sessions_.take(vaultId))
        wipeSession(*session);
    co_await VaultRegistry::remove(vaultId);
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    if (!self)
        co_return;
    selection_.setRecords(std::move(loaded));
    emit changed();
}

QCoro::Task<void> VaultService::renameVault(QString vaultId, QString name) {
    QPointer<VaultService> self(this);
    co_await VaultRegistry::rename(vaultId, name);
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    if (!self)
        co_return;
    selection_.setRecords(std::move(loaded));
    emit changed();
}

QCoro::Task<void> VaultService::reloadRegistry() {
    QPointer<VaultService> self(this);
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    if (!self)
        co_return;
    selection_.setRecords(std::move(loaded));
    emit changed();
}

// --- Sync support ---

void VaultService::applyRemoteToCurrent(const QString& fileJson) {
    if (!isUnlockedWithData())
        throw vaultLockedError();
    VaultSession& vault = *current_;
    DecryptedDownload download = decryptDownload(fileJson, vault.vaultKey ? *vault.vaultKey : vault.masterKey);
    const std::optional<QString> userId = selection_.current() ? selection_.current()->userId : std::nullopt;
    keepOwnMemberSlot(download.file, &vault.file, userId);
    const bool keysStillFit = slotOpensWith(download.file, vault.masterKey, userId);
    const QString filePath = path_.value_or(defaultVaultFilePath());
    refuseIfChangedOnDisk(vault, filePath);
    writeVaultFile(filePath, download.file);
    path_ = filePath;
    vault.path = filePath;
    vault.data = std::move(download.data);
    vault.file = std::move(download.file);
    noteOnDisk(vault);
    if (!keysStillFit) {
        // The slot was wrapped again elsewhere (a new master password): the held key and `kdf`
        // no longer belong to it, so nothing may wrap or hand out keys with them. The next
        // unlock derives the key of the new slot.
        qCDebug(lcVaultService) << "applyRemoteToCurrent: key slot changed elsewhere, vault locked.";
        lockCurrentVault();
        return;
    }
    emit updatedFromRemote(currentVaultId());
    emit changed();
}

void VaultService::applyRemoteToSession(const QString& vaultId, const QString& fileJson) {
    if (selection_.isCurrent(vaultId) && isUnlockedWithData()) {
        // The current vault is never among the parked sessions.
        applyRemoteToCurrent(fileJson);
        return;
    }
    VaultSession* session = sessions_.find(vaultId);
    if (!session)
        return;
    DecryptedDownload download = decryptDownload(fileJson, session->vaultKey ? *session->vaultKey : session->masterKey);
    const std::optional<VaultRecord> record = findRecord(vaultId);
    keepOwnMemberSlot(download.file, &session->file, record ? record->userId : std::nullopt);
    const bool keysStillFit = slotOpensWith(download.file, session->masterKey, record ? record->userId : std::nullopt);
    refuseIfChangedOnDisk(*session, session->path);
    writeVaultFile(session->path, download.file);
    session->data = std::move(download.data);
    session->file = std::move(download.file);
    noteOnDisk(*session);
    if (!keysStillFit) {
        if (auto stale = sessions_.take(vaultId))
            wipeSession(*stale);
    }
}

QCoro::Task<QString> VaultService::setVaultAside(QString vaultId) {
    QPointer<VaultService> self(this);
    co_await leaveVault(vaultId);
    if (!self)
        co_return QString();
    if (selection_.isCurrent(vaultId))
        lockCurrentVault();  // no other vault to go to: nothing may write the file back
    const QString movedTo = co_await VaultRegistry::setAside(vaultId);
    QList<VaultRecord> loaded = co_await loadRegistryOrLog(QStringLiteral("setVaultAside: loading the registry"));
    if (!self)
        co_return movedTo;
    selection_.setRecords(std::move(loaded));
    emit changed();
    co_return movedTo;
}

QCoro::Task<void> VaultService::removeRevokedVault(QString vaultId) {
    QPointer<VaultService> self(this);
    co_await leaveVault(vaultId);
    if (!self)
        co_return;
    co_await deleteFirmKey(vaultId);
    try {
        co_await VaultRegistry::remove(vaultId);
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("removeRevokedVault: removing the row"), e);
    }
    QList<VaultRecord> loaded = co_await loadRegistryOrLog(QStringLiteral("removeRevokedVault: loading the registry"));
    if (!self)
        co_return;
    selection_.setRecords(std::move(loaded));
    emit changed();
}

QCoro::Task<void> VaultService::leaveVault(QString vaultId) {
    QPointer<VaultService> self(this);
    if (auto session = sessions_.take(vaultId))
        wipeSession(*session);
    if (selection_.isCurrent(vaultId)) {
        const QList<VaultRecord> loaded =
            co_await loadRegistryOrLog(QStringLiteral("leaveVault: loading the registry"));
        if (!self)
            co_return;
        const auto other =
            std::find_if(loaded.begin(), loaded.end(), [&](const VaultRecord& r) { return r.id != vaultId; });
        if (other != loaded.end()) {
            const VaultRecord target = *other;
            co_await switchVault(target);
            if (!self)
                co_return;
            if (auto parked = sessions_.take(vaultId))
                wipeSession(*parked);
        }
    }
}

void VaultService::noteOnDisk(VaultSession& session) {
    try {
        noteFileHoldingPayload(session);
    } catch (const std::exception& e) {
        // Not known: the next save writes without the check rather than not at all.
        logFailure(lcVaultService(), QStringLiteral("noteOnDisk"), e);
        session.onDisk.reset();
    }
    session.diskState = SyncBase::of(session.data, session.file);
}

void VaultService::takeInDiskChanges(VaultSession& session, const QString& filePath,
                                     const std::optional<QString>& userId) {
    if (!session.onDisk || session.path != filePath)
        return;  // never read or written here: nothing this service could overwrite unseen
    std::optional<DecryptedDownload> disk;
    try {
        if (session.onDisk->matches(filePath))
            return;
        std::optional<VaultFile> file = readVaultFile(filePath);
        if (!file)
            return;  // removed meanwhile: the write puts it back
        disk = decryptDownload(file->serialize(), session.vaultKey ? *session.vaultKey : session.masterKey);
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("takeInDiskChanges"), e);
        throw VaultServiceException(
            QStringLiteral("Die Tresor-Datei wurde von einem anderen Programm geändert und kann nicht "
                           "zusammengeführt werden. Es wurde nichts gespeichert; bitte den Tresor neu öffnen."),
            ErrorKind::storage);
    }
    qCWarning(lcVaultService) << "takeInDiskChanges: the file was changed by another program; merged.";
    keepOwnMemberSlot(disk->file, &session.file, userId);
    const bool diskIsLater = disk->file.sync.lastModified > session.file.sync.lastModified;
    VaultMergeResult merged = mergeVaultData(session.diskState ? &session.diskState->entries : nullptr, session.data,
                                             disk->data, diskIsLater);
    session.data = std::move(merged.data);
    if (diskIsLater)
        session.file = std::move(disk->file);
}

std::optional<SyncBase> VaultService::syncStateOf(const QString& vaultId) const {
    if (isUnlockedWithData() &&
        (selection_.current() ? selection_.current()->id : QStringLiteral("default")) == vaultId)
        return SyncBase::of(current_->data, current_->file);
    if (const VaultSession* session = sessions_.find(vaultId))
        return SyncBase::of(session->data, session->file);
    return std::nullopt;
}

MergedVault VaultService::mergeRemoteInto(const QString& vaultId, const QString& fileJson,
                                          const std::optional<SyncBase>& base) {
    const bool current = isUnlockedWithData() &&
                         (selection_.current() ? selection_.current()->id : QStringLiteral("default")) == vaultId;
    VaultSession* session = current ? current_.get() : sessions_.find(vaultId);
    if (!session)
        throw VaultServiceException(QStringLiteral("Tresor ist nicht mehr geöffnet."), ErrorKind::locked);
    DecryptedDownload download = decryptDownload(fileJson, session->vaultKey ? *session->vaultKey : session->masterKey);
    const std::optional<VaultRecord> record = current ? selection_.currentRecord() : findRecord(vaultId);
    const std::optional<QString> userId = record ? record->userId : std::nullopt;
    keepOwnMemberSlot(download.file, &session->file, userId);
    const QString filePath = current ? path_.value_or(defaultVaultFilePath()) : session->path;
    takeInDiskChanges(*session, filePath, userId);
    const bool remoteIsLater = download.file.sync.lastModified > session->file.sync.lastModified;
    VaultMergeResult merged =
        mergeVaultData(base ? &base->entries : nullptr, session->data, download.data, remoteIsLater);
    // The envelope is the later copy's; a key slot that only the other side wrapped again since
    // the last sync (a new master password there) is taken from that side, and member slots of
    // both sides are kept.
    VaultFile envelope = remoteIsLater ? download.file : session->file;
    mergeKeySlots(envelope, remoteIsLater ? session->file : download.file,
                  base && !base->keySlots.isEmpty() ? &base->keySlots : nullptr);
    const bool keysStillFit = slotOpensWith(envelope, session->masterKey, userId);
    // Later than both copies, so that neither side takes its own copy for the newer one.
    const qint64 time =
        std::max({Clock::nowMs(), download.file.sync.lastModified + 1, session->file.sync.lastModified + 1});
    VaultFile written = buildSavedVaultFile(encodePayloadUtf8(merged.data), std::optional<VaultFile>(envelope),
                                            session->masterKey, session->vaultKey, session->kdf, deviceId_, time);
    writeVaultFile(filePath, written);
    session->path = filePath;
    if (current)
        path_ = filePath;
    session->data = std::move(merged.data);
    session->file = written;
    noteOnDisk(*session);
    MergedVault result{written.serialize(), SyncBase::of(session->data, written), merged.conflicts};
    if (!keysStillFit) {
        qCDebug(lcVaultService) << "mergeRemoteInto: key slot changed elsewhere, vault locked.";
        if (current) {
            lockCurrentVault();
        } else if (auto stale = sessions_.take(vaultId)) {
            wipeSession(*stale);
        }
        return result;
    }
    if (current) {
        emit updatedFromRemote(currentVaultId());
        emit changed();
    }
    return result;
}

}  // namespace lockmere

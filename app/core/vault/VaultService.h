#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/GeneratorConfig.h"
#include "app/core/model/GeneratorHistoryItem.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/SyncBase.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/core/model/VaultFile.h"
#include "app/core/model/VaultSettings.h"
#include "app/core/model/VaultState.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/AutoLockTimer.h"
#include "app/core/vault/Completion.h"
#include "app/core/vault/InvitationBackend.h"
#include "app/core/vault/KeyDeriver.h"
#include "app/core/vault/MergedVault.h"
#include "app/core/vault/MutationQueue.h"
#include "app/core/vault/NewVaultKeyMaterial.h"
#include "app/core/vault/SharingSlots.h"
#include "app/core/vault/VaultKeyMap.h"
#include "app/core/vault/VaultOpener.h"
#include "app/core/vault/VaultSelection.h"
#include "app/core/vault/VaultSessions.h"
#include "app/core/vault/ports/EntriesVault.h"
#include "app/core/vault/ports/IntegrationVault.h"
#include "app/core/vault/ports/RecoveryVault.h"
#include "app/core/vault/ports/SharingVault.h"
#include "app/core/vault/ports/SyncVault.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace lockmere {

// The one service object of the vault core. It owns the current vault (one `VaultSession`:
// decrypted data, file, master key, vault key, KDF parameters), the vaults unlocked in the
// background (`sessions`, never the current one: switching moves the session objects between the
// two places, nothing is copied),
// the registry list, the auto-lock timer and the mutation queue. Every change a screen can see
// ends with `changed()`; what happened is announced as well (`saved`, `locked`, `unlocked`,
// `vaultSwitched`, `updatedFromRemote`), and the features (autofill, sync) subscribe to that
// where the program is put together. The core calls no feature.
//
// Key ownership: every key buffer the service holds is its own. Keys handed in are copied
// (`SecureBytes::clone`) before the first wait, keys handed out are copies the caller wipes, and
// every buffer the service drops is zero-filled first.
//
// Locking generations: `lockAll` and `lockCurrentVault` start a new lock epoch, and every
// background unlock belongs to one generation. An unlock that was waiting for its key
// derivation when a lock happened stores nothing and wipes what it derived, so a vault never
// comes back unlocked after the lock.
class VaultService : public VaultEvents,
                     public SyncVault,
                     public SharingVault,
                     public IntegrationVault,
                     public EntriesVault,
                     public RecoveryVault {
    Q_OBJECT
public:
    explicit VaultService(QObject* parent = nullptr);
    ~VaultService() override;

    VaultEvents& events() override { return *this; }
    MutationQueue& mutations() override { return queue_; }

    // --- State (read accessors) ---
    VaultState state() const override { return state_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    // The current vault's payload and file while it is open, else null. Read only: every change
    // goes through the service's commands (queued, saved and announced). The file's payload
    // ciphertext may be held in the file on disk only (empty here): its text comes from
    // currentVaultFileJson().
    const VaultData* data() const override { return current_ ? &current_->data : nullptr; }
    const VaultFile* file() const override { return current_ ? &current_->file : nullptr; }
    std::optional<KdfParams> kdf() const override { return current_ ? current_->kdf : std::nullopt; }
    const std::optional<QString>& path() const override { return path_; }
    std::optional<VaultRecord> currentRecord() const override { return selection_.currentRecord(); }
    const QList<VaultRecord>& records() const override { return selection_.records(); }
    QList<VaultRecord> vaultRecords() const override { return selection_.records(); }
    const QString& deviceId() const override { return deviceId_; }
    // The vaults unlocked beside the current one (never the current one itself).
    const VaultSessions& sessions() const override { return sessions_; }
    const QMap<QString, QString>& backgroundUnlockErrors() const { return backgroundUnlockErrors_; }

    bool isUnlockedWithData() const override { return state_ == VaultState::unlocked && current_ != nullptr; }

    void setVaultState(VaultState state);
    void setVaultError(const QString& text);

    void setKeyDeriver(KeyDeriver deriver) { deriver_ = std::move(deriver); }
    // Source of the KDF parameters of every new key slot (`KdfParams::defaults`); tests install
    // cheaper ones.
    void setNewKdfParams(std::function<KdfParams()> source) { newKdfParams_ = std::move(source); }

    // --- Start-up selection ---
    // Loads the registry, picks the last active vault (preference), then `selectInitialVault`.
    QCoro::Task<void> initialize();
    // Picks the current record (default, else first) and its path; state `locked` when its file
    // exists, `uninitialized` when it does not, `error` when that cannot be checked. Returns
    // whether the file exists.
    bool selectInitialVault();

    // --- Open and unlock ---
    QCoro::Task<void> openVault(QString password, std::optional<QString> memberUserId);
    // Opens the current vault, or the first other registered vault the password opens, then
    // unlocks the rest in the background (not awaited).
    QCoro::Task<void> unlockWithPassword(QString password) override;
    // Opens the current vault with a stored master key; the key is copied, never adopted.
    QCoro::Task<void> openWithKey(const SecureBytes& key, std::optional<QString> memberUserId) override;
    // The stored-key counterpart of `unlockWithPassword`; the map is copied before the first wait.
    QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) override;
    // Waits until the running background unlock (if any) has ended.
    QCoro::Task<void> waitForBackgroundUnlock();
    bool isBackgroundUnlockRunning() const { return backgroundUnlockDone_ && !backgroundUnlockDone_->isDone(); }

    // Rewrites a legacy file (payload under the master key) with a new wrapped vault key. None
    // when the file is not legacy. Returns the new file and the new vault key.
    std::optional<std::pair<VaultFile, SecureBytes>> migrateToWrappedKey(const SecureBytes& masterKey,
                                                                         const QString& path,
                                                                         const QString& payloadJson,
                                                                         const KdfParams& kdf, const VaultFile& file);

    std::optional<QString> currentVaultFileJson() const override;
    std::optional<SecureBytes> masterKeyCopy() const override;
    // Copies of the master keys of the current vault and every session, by vault id.
    VaultKeyMap unlockedVaultKeys() const;

    // --- Save and mutation queue ---
    // Encrypts the payload into a new file and writes it (synchronously, so two writes of one
    // vault never overlap), then announces `saved`. Does not emit `changed`.
    void save();
    void saveAndNotify();

    template <typename T>
    QCoro::Task<T> mutationQueue(std::function<QCoro::Task<T>()> operation) {
        return queue_.run<T>(std::move(operation));
    }

    QCoro::Task<void> deleteEntry(QString entryId) override;
    QCoro::Task<VaultEntry> addEntry(VaultEntry entry) override;
    QCoro::Task<void> updateEntry(VaultEntry entry) override;
    QCoro::Task<int> addEntries(QList<VaultEntry> entries) override;

    // Appends `entry` to the vault `vaultId` only: when that vault is no longer the current one
    // when the command's turn comes, nothing changes and it fails.
    QCoro::Task<void> restoreEntry(QString vaultId, VaultEntry entry) override;
    // Replaces the current vault's category list, saves and notifies.
    QCoro::Task<void> setCategories(QStringList categories) override;
    // Replaces the generator settings stored in vault `vaultId` while it is the current one
    // (else nothing). Not saved on its own: they reach the file with the vault's next save.
    QCoro::Task<void> setDefaultGenerator(QString vaultId, GeneratorConfig config) override;

    void updateSettings(const VaultSettings& settings);
    void addGeneratorHistory(const GeneratorHistoryItem& item) override;
    void clearGeneratorHistory() override;

    // --- Locking ---
    void lockAll() override;
    void lockCurrentVault();
    void wipeCurrentKeys();
    void restartAutoLockTimer();
    void onUserActivity() override;
    AutoLockTimer& autoLockTimer() { return autoLockTimer_; }
    const AutoLockTimer& autoLockTimer() const { return autoLockTimer_; }

    // --- Several vaults ---
    // The shown vaults in selection order; only the current vault when nothing is selected.
    QStringList visibleVaultIds() const override { return selection_.visibleVaultIds(); }
    const QStringList& selectedVaultIds() const { return selection_.selectedVaultIds(); }
    bool isVaultVisible(const QString& vaultId) const { return selection_.isVisible(vaultId); }
    // The current vault can be hidden only while another vault is shown.
    void setVaultVisible(const QString& vaultId, bool selected) override;
    bool isVaultUnlocked(const QString& vaultId) const override;
    // The entries of every shown, unlocked vault, vault after vault in selection order.
    QList<VaultEntryRef> visibleEntries() const override;

    // Parks the current vault as a session and makes `record` current: unlocked from its
    // session when it has one, else locked (with the background-unlock error, if any).
    QCoro::Task<void> switchVault(VaultRecord record) override;
    // Writes the first vault (`default.lockmere`) under a new master password and opens it.
    // Refuses when that file already exists.
    QCoro::Task<void> createFirstVault(QString password);
    // A new empty personal vault beside the current one, opened with the same master password and
    // kept as a session; the current vault stays current. (Company vaults are made by the side
    // that talks to the own cloud.)
    QCoro::Task<VaultRecord> createVault(QString name);
    NewVaultKeyMaterial newVaultKeyMaterial() const;
    QCoro::Task<void> deleteVault(QString vaultId);
    QCoro::Task<void> renameVault(QString vaultId, QString name);
    QCoro::Task<void> reloadRegistry() override;

    // --- Sync support ---
    // Writes a downloaded file of the current vault and takes its payload over. Nothing is
    // written when the payload does not decrypt with the held key. When the file's key slot no
    // longer opens with the held master key (the password was changed elsewhere), the data is
    // applied and the vault locked, so that the next unlock derives the key of that slot.
    void applyRemoteToCurrent(const QString& fileJson) override;
    // The same for a vault unlocked in the background; nothing when it has no session.
    void applyRemoteToSession(const QString& vaultId, const QString& fileJson) override;
    // Drops a vault whose access was revoked: its session, its company key and its registry
    // row; a revoked current vault is replaced by the first other vault. Never fails on the
    // registry.
    QCoro::Task<void> removeRevokedVault(QString vaultId) override;
    // Sets a vault aside without deleting anything (`VaultRegistry::setAside`): its session is
    // wiped, another vault becomes current when it was the current one, and its company key
    // stays. Returns where its file went (empty when it had none).
    QCoro::Task<QString> setVaultAside(QString vaultId) override;
    // The sync state (entry ids and times, payload checksum) of vault `vaultId` as held now: the
    // current vault ("default" also names a current vault without a registry row) or a background
    // session; none when that vault is not open.
    std::optional<SyncBase> syncStateOf(const QString& vaultId) const override;
    // Merges a downloaded copy into the open vault `vaultId` (`mergeVaultData` against `base`,
    // none: nothing counts as deleted) and writes the merged file, whose key slots are those of
    // the later copy (the held member slot kept). Fails before anything is written when the copy
    // does not decrypt with the held key, and with "Tresor ist nicht mehr geöffnet." when the
    // vault is not open. As with a download, a vault whose slot the held key no longer opens is
    // locked after the write. Call it from the mutation queue.
    MergedVault mergeRemoteInto(const QString& vaultId, const QString& fileJson,
                                const std::optional<SyncBase>& base) override;

    // --- Sharing ---
    // Moves the current vault under a new vault key with one owner slot (`memberKey`, wrapped
    // under the current master key): a version-2 shared file. The new file is written before
    // the service takes it over; on failure nothing changes. Final: there is no way back.
    QCoro::Task<void> convertToSharedVault(QString memberKey, QString email) override;
    // A new invitation code and the vault key wrapped under the key derived from it.
    CreatedInvitation createInvitation() override;
    // Accepts an invitation as one operation: unwraps the invitation's vault key with the code,
    // checks the password against the current vault's master key, wraps the vault key under a
    // new member key of that password (the member slot), adds the registry record and writes a
    // file that holds the slot, then hands the slot to `backend`. A refusal there (or a failure
    // before it) takes record and file away again and is thrown. Once the server has accepted,
    // nothing is undone: the server's copy of the vault is fetched and written through the
    // mutation queue with the slot added; when that fails, the file written first stays and the
    // result says why (`AcceptedVault`).
    QCoro::Task<AcceptedVault> acceptInvitation(InvitationAcceptance acceptance, InvitationBackend& backend) override;
    // Replaces the registry row of `record` (and the current record when it is that vault).
    QCoro::Task<void> updateVaultRecord(VaultRecord record) override;
    // Keeps a vault opened elsewhere (a new company vault) as a background session.
    void addBackgroundSession(const QString& vaultId, VaultSession session) override;

    // --- Master password (the recovery slots are `VaultRecovery`'s, through `RecoveryVault`) ---
    QCoro::Task<void> changeMasterPassword(QString currentPassword, QString newPassword);
    QCoro::Task<void> checkMasterPassword(QString password, QString wrongText) override;
    QCoro::Task<SecureBytes> deriveKey(QString password, KdfParams kdf) override { return deriver_(password, kdf); }
    KdfParams newKdfParams() const override { return newKdfParams_(); }
    void takeOverRecoveryBlock(const QString& filePath, const VaultFile& written) override;
    void clearCurrentRecoveryBlock() override;

    // Test hook: an open current vault holding `data` (no keys, no file behind it), or none.
    void setCurrentDataForTesting(std::optional<VaultData> data);
    // Test hook: sees every key buffer the service drops, right after it was zero-filled.
    void setKeyWipeObserverForTesting(std::function<void(const SecureBytes&)> observer) {
        wipeObserver_ = std::move(observer);
    }

private:
    QCoro::Task<void> openVaultIn(QString password, std::optional<QString> memberUserId, quint64 epoch);
    void openWithKeyIn(const SecureBytes& key, const std::optional<QString>& memberUserId);
    // Takes an opened vault over as the current one (legacy files are converted first).
    void adoptOpenedVault(OpenedVault opened, VaultFile file, const QString& filePath);
    void recordDiscoveredMember(const QString& recordId, const QString& memberId);
    void rememberLastActiveVault(const QString& vaultId);
    std::optional<VaultRecord> findRecord(const QString& id) const;
    // The id the signals carry for the current vault ("default" before the registry has a row).
    QString currentVaultId() const;
    // Whether `vaultId` names the current vault: its registry id, or its file path before the
    // registry has a row (the ids the entry screens use).
    bool isCurrentVault(const QString& vaultId) const;

    void startBackgroundUnlock(QString password);
    void startBackgroundUnlockWithStoredKeys(VaultKeyMap keys, std::optional<QString> skipId);
    QCoro::Task<void> backgroundUnlock(QString password, quint64 generation, std::shared_ptr<Completion> done);
    QCoro::Task<void> backgroundUnlockWithStoredKeys(VaultKeyMap keys, std::optional<QString> skipId,
                                                     quint64 generation, std::shared_ptr<Completion> done);
    // Stores a background-opened vault as a session unless the run went stale meanwhile.
    bool storeBackgroundSession(const VaultRecord& record, OpenedVault& opened, VaultFile file, const QString& filePath,
                                quint64 generation);

    // Moves the unlocked current vault into the parked sessions (the current slot is empty then).
    void parkCurrentVault();
    // Makes `session` the current vault; the one held before and any parked session of the
    // current record (a stale background copy) are wiped.
    void installCurrentVault(VaultSession session);
    // Wipes and drops the current vault's session.
    void dropCurrentVault();
    // Leaves vault `vaultId`: its session is wiped and, when it is the current vault, the first
    // other registered vault becomes current.
    QCoro::Task<void> leaveVault(QString vaultId);
    // Notes the session's file as this service now knows it (after a read or a write).
    static void noteOnDisk(VaultSession& session);
    // Before the session's file at `filePath` is replaced: when another program changed it since
    // this service read or wrote it, its entries are merged into the session's data (and its key
    // slots taken over when it is the later copy). Throws, with nothing written, when that copy
    // cannot be read or opened with the held key.
    void takeInDiskChanges(VaultSession& session, const QString& filePath, const std::optional<QString>& userId);
    void zeroFillAndDrop(SecureBytes& key);
    void zeroFillAndDrop(std::optional<SecureBytes>& key);
    void wipeSession(VaultSession& session);
    void wipeOpened(OpenedVault& opened);

    VaultState state_ = VaultState::uninitialized;
    // The open current vault; null while it is locked (or not opened yet).
    std::unique_ptr<VaultSession> current_;
    std::optional<QString> errorText_;
    // Where the current vault lives, known while it is locked too.
    std::optional<QString> path_;
    AutoLockTimer autoLockTimer_;
    VaultSessions sessions_;
    QMap<QString, QString> backgroundUnlockErrors_;
    std::shared_ptr<Completion> backgroundUnlockDone_;
    quint64 backgroundGeneration_ = 0;
    quint64 lockEpoch_ = 0;
    MutationQueue queue_;
    QString deviceId_;
    VaultSelection selection_;

    KeyDeriver deriver_;
    std::function<KdfParams()> newKdfParams_ = [] { return KdfParams::defaults(); };
    std::function<void(const SecureBytes&)> wipeObserver_;
};

}  // namespace lockmere

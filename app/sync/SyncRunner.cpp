// The sync runs of SyncService: the serial run queue, the active vault, the background vaults,
// company vaults and the registry upload.

#include "app/core/async/AsyncMutex.h"
#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultService.h"
#include "app/sync/SyncByComparison.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/SyncService.h"

#include <nlohmann/json.hpp>

namespace lockmere {

namespace {

QString failureText(const std::exception_ptr& failure) { return syncFailureText(failure); }

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return lockmere::errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString sharedRemoteKey(const QString& shareKey) { return QStringLiteral("share:") + shareKey; }

// A vault kept from the signed-in own-cloud account (see SyncService::holdsBack).
SyncResult heldBackResult(bool questionOpen) {
    return SyncResult::error(questionOpen
                                 ? QStringLiteral("Noch nicht synchronisiert: Bitte zuerst bestätigen, ob die Tresore "
                                                  "in das angemeldete Konto hochgeladen werden sollen.")
                                 : QStringLiteral("Dieser Tresor bleibt auf diesem Gerät: Er gehört nicht zum "
                                                  "angemeldeten Konto."));
}

// What one run learns of the copy both sides hold afterwards: the local copy as it was handed
// in (when it is the one the vault service holds) and, after a merge, the merged copy.
struct RunStates {
    std::optional<SyncBase> local;
    std::optional<SyncBase> merged;
};

// The comparison's local side for vault `vaultId`: the kept state of the last sync with
// `remoteKey` and, while the vault is open, the merge through the vault service's write queue.
SyncRequest mergingRequest(QPointer<VaultService> vaults, const QString& vaultId, const QString& remoteKey,
                           QString fileText, SyncMeta meta, const std::shared_ptr<RunStates>& states,
                           bool sharedCopy = false) {
    std::optional<SyncBase> held = vaults ? vaults->syncStateOf(vaultId) : std::nullopt;
    // Only a local copy in shared form can find a copy under its share key that is not one.
    const bool localShared = sharedCopy && held && VaultFile::parse(fileText).isSharedForm();
    SyncRequest request{std::move(fileText), meta, std::nullopt, {}};
    if (!held)
        return request;  // not open: nothing to merge into, the whole-file rule decides
    if (held->checksum == meta.checksum && held->modified == meta.lastModified) {
        held->remote = remoteKey;
        states->local = std::move(held);
    }
    std::optional<SyncBase> base = SyncBaseFiles::load(vaultId, remoteKey);
    if (base) {
        request.baseChecksum = base->checksum;
        request.baseModified = base->modified;
    }
    request.merge = [vaults, vaultId, remoteKey, base, states,
                     localShared](QString remoteText) -> QCoro::Task<std::optional<MergedFile>> {
        if (!vaults)
            throw vaultLockedError();
        // What lies under a share key before the vault's first upload in shared form (a backend
        // may take the owner's personal copy from before the conversion as the first one) is no
        // copy to merge: the shared vault replaces it, or members would receive a vault their
        // slots cannot open.
        if (localShared && !VaultFile::parse(remoteText).isSharedForm())
            co_return std::nullopt;
        std::function<QCoro::Task<MergedVault>()> merge = [vaults, vaultId, remoteText,
                                                           base]() -> QCoro::Task<MergedVault> {
            if (!vaults)
                throw vaultLockedError();
            co_return vaults->mergeRemoteInto(vaultId, remoteText, base);
        };
        QCoro::Task<MergedVault> queued = vaults->mutationQueue<MergedVault>(std::move(merge));
        MergedVault merged = co_await std::move(queued);
        merged.state.remote = remoteKey;
        states->merged = std::move(merged.state);
        co_return MergedFile{std::move(merged.fileJson), merged.conflicts};
    };
    return request;
}

// After a run that left both sides with one copy, that copy's state is kept for the next run.
void keepSyncState(const QString& vaultId, const SyncResult& result, const RunStates& states) {
    if (result.isMerge()) {
        if (states.merged)
            SyncBaseFiles::save(vaultId, *states.merged);
        return;
    }
    const SyncAction action = result.action();
    if (states.local &&
        (action == SyncAction::noChange || action == SyncAction::pushedLocal || action == SyncAction::conflictResolved))
        SyncBaseFiles::save(vaultId, *states.local);
}

}  // namespace

SyncService::Route SyncService::routeOf(const std::optional<VaultRecord>& record) const {
    if (!record)
        return Route::provider;
    // A shared vault's members all reach the one copy under its share key, which lives in the
    // own cloud only; no copy goes into a member's personal storage, whichever provider is active.
    if (record->sharedVaultId)
        return provider_ == SyncProvider::tandrel ? Route::share : Route::shareNeedsOwnCloud;
    if ((record->isShared || record->isFirmVault) && record->role != QLatin1String("owner"))
        return Route::shareWithoutKey;
    return Route::provider;
}

QString SyncService::remoteKeyOf(const std::optional<VaultRecord>& record) const {
    if (routeOf(record) == Route::share)
        return sharedRemoteKey(*record->sharedVaultId);
    return enumName(provider_);
}

bool SyncService::canRunAutomatically() const {
    return vaultService_ && vaultService_->isUnlockedWithData() && backend_ && provider_ != SyncProvider::local &&
           !awaitsAccountAnswer();
}

QCoro::Task<void> SyncService::syncActiveVault() { co_await queueAutomaticRun(false); }

QCoro::Task<void> SyncService::syncAfterUnlock() { co_await queueAutomaticRun(true); }

QCoro::Task<void> SyncService::queueAutomaticRun(bool afterUnlock) {
    if (!canRunAutomatically())
        co_return;
    automaticAfterUnlock_ = automaticAfterUnlock_ || afterUnlock;
    if (automaticWaiting_)
        co_return;  // the run already waiting reads the newest file when it starts
    automaticWaiting_ = true;
    QPointer<SyncService> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return;
    automaticWaiting_ = false;
    const bool unlockRun = std::exchange(automaticAfterUnlock_, false);
    for (int round = 0; round < maxRunRounds; ++round) {
        runAgain_ = false;
        co_await runActiveVault(unlockRun && round == 0);
        if (!self || !runAgain_)
            co_return;
        log(QStringLiteral("Tresor während des Syncs geändert, neuer Durchlauf."));
    }
}

QCoro::Task<void> SyncService::runActiveVault(bool afterUnlock) {
    QPointer<SyncService> self(this);
    if (!canRunAutomatically())
        co_return;
    const QString tag = afterUnlock ? QStringLiteral("Unlock-Sync") : QStringLiteral("Auto-Sync");
    try {
        if (std::optional<VaultRun> item = currentVaultRun()) {
            const VaultSyncReport report = co_await runVault(std::move(*item), false);
            if (!self)
                co_return;
            log(QStringLiteral("%1: %2: %3").arg(tag, enumName(report.result.action()), report.result.message()));
            if (report.applied == VaultSyncReport::Applied::changedMeanwhile)
                runAgain_ = true;
            if (report.result.action() == SyncAction::accessRevoked)
                co_return;  // neither background vaults nor reconciliation
        }
    } catch (const std::exception& e) {
        // Automatic runs show nothing; the transfer set `lastError` where it failed.
        if (self)
            log(QStringLiteral("%1 abgebrochen: %2").arg(tag, lockmere::errorText(e)));
    }
    if (!self)
        co_return;
    co_await runBackgroundVaults(false);
    if (afterUnlock && self)
        co_await runReconcileFirmVaults();
}

QCoro::Task<bool> SyncService::applyDownload(QString vaultId, SyncMeta compared, QString fileText, bool current) {
    QPointer<VaultService> vaults = vaultService_;
    if (!vaults)
        co_return false;
    // Checked and applied in one step of the vault service's write queue: no save can come
    // between the check and the write, and a save made while the run waited on the network
    // makes the check fail (the next round uploads it instead of overwriting it).
    // The state of the applied copy is kept as the state of this sync.
    std::optional<VaultRecord> record;
    for (const VaultRecord& row : vaults->records()) {
        if (row.id == vaultId)
            record = row;
    }
    const QString remoteKey = remoteKeyOf(record);
    std::function<QCoro::Task<bool>()> apply = [vaults, vaultId, compared, fileText, current,
                                                remoteKey]() -> QCoro::Task<bool> {
        if (!vaults)
            co_return false;
        if (current) {
            const std::optional<VaultRecord>& record = vaults->currentRecord();
            const QString currentId = record ? record->id : QStringLiteral("default");
            if (!vaults->isUnlockedWithData() || currentId != vaultId || !vaults->file() ||
                !(vaults->file()->sync == compared))
                co_return false;
            vaults->applyRemoteToCurrent(fileText);
        } else {
            const VaultSession* session = vaults->sessions().find(vaultId);
            if (!session || !(session->file.sync == compared))
                co_return false;
            vaults->applyRemoteToSession(vaultId, fileText);
        }
        if (std::optional<SyncBase> state = vaults->syncStateOf(vaultId)) {
            state->remote = remoteKey;
            SyncBaseFiles::save(vaultId, *state);
        }
        co_return true;
    };
    QCoro::Task<bool> queued = vaults->mutationQueue<bool>(std::move(apply));
    const bool applied = co_await std::move(queued);
    co_return applied;
}

QCoro::Task<void> SyncService::syncBackgroundVaults() {
    QPointer<SyncService> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (self)
        co_await runBackgroundVaults(false);
}

QCoro::Task<QList<VaultSyncReport>> SyncService::runBackgroundVaults(bool manual) {
    QPointer<SyncService> self(this);
    QPointer<VaultService> vaults = vaultService_;
    QList<VaultSyncReport> reports;
    if (!vaults || !backend_ || provider_ == SyncProvider::local)
        co_return reports;
    const QList<BackgroundSyncItem> items = vaults->backgroundSyncItems();
    for (const BackgroundSyncItem& item : items) {
        std::exception_ptr failure;
        try {
            VaultRun run{item.vaultId, item.record, item.fileJson, item.sync, false};
            const VaultSyncReport report = co_await runVault(std::move(run), manual);
            if (self)
                log(QStringLiteral("Background %1: %2").arg(item.vaultId, enumName(report.result.action())));
            reports.append(report);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !vaults)
            co_return reports;
        if (failure) {
            log(QStringLiteral("Background vault %1 sync failed: %2").arg(item.vaultId, describe(failure)));
            VaultSyncReport report{item.vaultId, item.record ? item.record->name : QStringLiteral("Standard"),
                                   SyncResult::error(failureText(failure), syncFailureKind(failure))};
            keepReport(report);
            reports.append(std::move(report));
        }
    }
    co_return reports;
}

QCoro::Task<SyncResult> SyncService::syncWithProvider(QString fileText, SyncMeta localMeta,
                                                      std::optional<QString> vaultId,
                                                      std::optional<QString> vaultName) {
    QPointer<SyncService> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return SyncResult::error(QStringLiteral("Kein Sync-Anbieter konfiguriert."));
    // Named: GCC 12 destroys a braced temporary inside a co_await expression twice.
    SyncTarget target{vaultId.value_or(QStringLiteral("default")), vaultName.value_or(QStringLiteral("Standard"))};
    SyncResult result = co_await transferWithProvider(std::move(fileText), std::move(localMeta), std::move(target));
    co_return result;
}

QCoro::Task<SyncResult> SyncService::transferWithProvider(QString fileText, SyncMeta localMeta, SyncTarget target) {
    std::shared_ptr<SyncBackend> backend = backend_;
    if (!backend)
        co_return SyncResult::error(QStringLiteral("Kein Sync-Anbieter konfiguriert."));
    if (holdsBack(target.vaultId))
        co_return heldBackResult(awaitsAccountAnswer());
    QPointer<SyncService> self(this);
    std::exception_ptr failure;
    if (!backend->isConnected()) {
        try {
            co_await backend->connect();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const QString text = failureText(failure);
            if (self)
                setLastError(text);
            co_return SyncResult::error(text, syncFailureKind(failure));
        }
        if (!self)
            co_return SyncResult::error(QStringLiteral("Kein Sync-Anbieter konfiguriert."));
    }
    syncing_ = true;
    errorText_.reset();
    emit changed();
    std::optional<SyncResult> result;
    const QString vaultId = target.vaultId;
    auto states = std::make_shared<RunStates>();
    try {
        SyncRequest request = mergingRequest(vaultService_, vaultId, enumName(provider_), std::move(fileText),
                                             std::move(localMeta), states);
        result = co_await backend->sync(std::move(target), std::move(request));
        keepSyncState(vaultId, *result, *states);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = failure ? failureText(failure) : QString();
    if (self) {
        syncing_ = false;
        if (failure) {
            log(QStringLiteral("Sync fehlgeschlagen: %1").arg(describe(failure)));
            errorText_ = text;
        } else {
            markSynced();
        }
        emit changed();
    }
    if (failure)
        co_return SyncResult::error(text, syncFailureKind(failure));
    co_return std::move(*result);
}

QCoro::Task<SyncResult> SyncService::syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId) {
    QPointer<SyncService> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return SyncResult::error(QStringLiteral("Shared-Vault-Sync erfordert Tandrel Cloud."));
    SyncResult result =
        co_await transferSharedVault(std::move(fileText), std::move(localMeta), std::move(sharedVaultId));
    co_return result;
}

QCoro::Task<SyncResult> SyncService::transferSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId,
                                                         std::optional<QString> knownVaultId) {
    if (provider_ != SyncProvider::tandrel || !cloudClient_)
        co_return SyncResult::error(QStringLiteral("Shared-Vault-Sync erfordert Tandrel Cloud."));
    if (vaultService_) {
        for (const VaultRecord& record : vaultService_->records()) {
            if (record.sharedVaultId == sharedVaultId && holdsBack(record.id))
                co_return heldBackResult(awaitsAccountAnswer());
        }
    }
    if (awaitsAccountAnswer())
        co_return heldBackResult(true);
    std::shared_ptr<TandrelCloudClient> client = cloudClient_;
    QPointer<SyncService> self(this);
    std::exception_ptr failure;
    if (!client->isConnected()) {
        try {
            co_await client->connect();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            co_return SyncResult::error(failureText(failure), syncFailureKind(failure));
        if (!self)
            co_return SyncResult::error(QStringLiteral("Shared-Vault-Sync erfordert Tandrel Cloud."));
    }
    syncing_ = true;
    errorText_.reset();
    emit changed();
    std::optional<SyncResult> result;
    bool revoked = false;
    bool transferred = false;
    try {
        // The vault whose copy this is (a company or a shared vault with that share key).
        QString vaultId = knownVaultId.value_or(QString());
        if (vaultId.isEmpty() && vaultService_) {
            for (const VaultRecord& record : vaultService_->records()) {
                if (record.sharedVaultId == sharedVaultId)
                    vaultId = record.id;
            }
        }
        auto states = std::make_shared<RunStates>();
        SyncRequest request = vaultId.isEmpty()
                                  ? SyncRequest{std::move(fileText), std::move(localMeta), std::nullopt, {}}
                                  : mergingRequest(vaultService_, vaultId, sharedRemoteKey(sharedVaultId),
                                                   std::move(fileText), std::move(localMeta), states, true);
        SyncRemote remote{
            [client, sharedVaultId]() { return client->getSharedVaultMeta(sharedVaultId); },
            [client, sharedVaultId](QString text) {
                return client->putSharedVaultData(sharedVaultId, std::move(text));
            },
            [client, sharedVaultId]() { return client->getSharedVaultData(sharedVaultId); },
        };
        result = co_await syncByComparison(std::move(remote), std::move(request));
        if (!vaultId.isEmpty())
            keepSyncState(vaultId, *result, *states);
        transferred = true;
    } catch (const TandrelCloudAccessRevokedException&) {
        revoked = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return result.value_or(
            SyncResult::error(QStringLiteral("Sync fehlgeschlagen. Bitte später erneut versuchen.")));
    syncing_ = false;
    if (transferred)
        markSynced();
    if (revoked) {
        log(QStringLiteral("Zugriff auf Shared-Vault %1 entzogen.").arg(sharedVaultId));
        result = SyncResult::accessRevoked();
    } else if (failure) {
        errorText_ = failureText(failure);
        result = SyncResult::error(*errorText_, syncFailureKind(failure));
    }
    emit changed();
    co_return std::move(*result);
}

void SyncService::startRegistryUpload() { runDetached(pushRegistry(), QStringLiteral("[SyncService] pushRegistry")); }

QCoro::Task<void> SyncService::pushRegistry() {
    QPointer<SyncService> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (self)
        co_await runPushRegistry();
}

QCoro::Task<void> SyncService::runPushRegistry() {
    std::shared_ptr<SyncBackend> backend = backend_;
    if (!backend || provider_ == SyncProvider::local || awaitsAccountAnswer())
        co_return;
    QPointer<SyncService> self(this);
    std::exception_ptr failure;
    qsizetype count = 0;
    try {
        QList<VaultRecord> records = co_await VaultRegistry::load();
        // Not even the names of vaults kept from this account reach it.
        records.removeIf([this](const VaultRecord& record) { return holdsBack(record.id); });
        count = records.size();
        if (count > 0) {
            Json vaults = Json::array();
            for (const VaultRecord& record : records)
                vaults.push_back(record.toJson());
            Json registry = Json::object();
            registry["vaults"] = std::move(vaults);
            QString text = QString::fromStdString(registry.dump());
            co_await backend->uploadRegistry(std::move(text));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        log(QStringLiteral("Registry-Upload fehlgeschlagen: %1").arg(describe(failure)));
        setLastError(failureText(failure));
        co_return;
    }
    if (count > 0)
        log(QStringLiteral("Registry hochgeladen (%1 Vaults)").arg(count));
}

}  // namespace lockmere

// The sync runs: the serial run queue, the active vault, the background vaults and the registry
// upload.

#include "app/sync/SyncRunner.h"
#include "app/core/async/AsyncMutex.h"
#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/sync/BackgroundSyncItem.h"
#include "app/sync/CloudRestore.h"
#include "app/sync/FirmVaultReconciler.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncByComparison.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/TandrelCloudClient.h"
#include "app/sync/VaultTransfer.h"

#include <nlohmann/json.hpp>

namespace lockmere {

namespace {

QString failureText(const std::exception_ptr& failure) { return syncFailureText(failure); }

}  // namespace

SyncRunner::SyncRunner(SyncAccount& account, Timers& timers, QObject* parent)
    : QObject(parent),
      account_(account),
      transfer_(std::make_unique<VaultTransfer>(account)),
      firmVaults_(std::make_unique<FirmVaultReconciler>(account)),
      runLock_(std::make_shared<AsyncMutex>()) {
    // The timer callback cannot await, so the run is detached. It still goes through the run queue
    // like every other trigger.
    debounce_ =
        timers.create([this] { runDetached(syncActiveVault(), QStringLiteral("[SyncService] syncActiveVault")); });
    connect(transfer_.get(), &VaultTransfer::changed, this, &SyncRunner::changed);
    connect(firmVaults_.get(), &FirmVaultReconciler::notice, this, &SyncRunner::notice);
}

// Defined here, not in the header, because the `unique_ptr` members need the complete types that
// the header only forward-declares.
SyncRunner::~SyncRunner() = default;

bool SyncRunner::isSyncing() const { return transfer_->isSyncing(); }

// Asks the lock itself, so it also covers runs that do not transfer anything, such as a
// reconciliation.
bool SyncRunner::isRunQueued() const { return runLock_->isLocked(); }

void SyncRunner::scheduleSync() { debounce_->start(std::chrono::milliseconds(syncDebounceMs)); }

void SyncRunner::log(const QString& line) const { account_.log(line); }

// The order of the checks matters: a share key decides first, for owners and members alike, and
// the role counts only when there is no key. A company vault without a key goes to `provider` for
// the role "owner" and to `shareWithoutKey` for any other role. No record at all means the vault
// called "default", which uses the provider.
SyncRunner::Route SyncRunner::routeOf(const std::optional<VaultRecord>& record) const {
    if (!record)
        return Route::provider;
    // A shared vault's members all reach the one copy under its share key, which lives in the
    // own cloud only; no copy goes into a member's personal storage, whichever provider is active.
    if (record->sharedVaultId)
        return account_.activeProvider() == SyncProvider::tandrel ? Route::share : Route::shareNeedsOwnCloud;
    if ((record->isShared || record->isFirmVault) && record->role != QLatin1String("owner"))
        return Route::shareWithoutKey;
    return Route::provider;
}

// Names the remote that a stored sync state belongs to. The routes that do not transfer also get
// the provider's name here, which does no harm because they never have a download to apply.
QString SyncRunner::remoteKeyOf(const std::optional<VaultRecord>& record) const {
    if (routeOf(record) == Route::share)
        return VaultTransfer::shareRemoteKey(*record->sharedVaultId);
    return enumName(account_.activeProvider());
}

// Asked twice per automatic run: before it queues and again when its turn comes, since the vault
// may have been locked or the provider changed during the wait.
bool SyncRunner::canRunAutomatically() const {
    return vaultService_ && vaultService_->isUnlockedWithData() && account_.backend() &&
           account_.activeProvider() != SyncProvider::local && !account_.awaitsAccountAnswer();
}

QCoro::Task<void> SyncRunner::syncActiveVault() { co_await queueAutomaticRun(false); }

QCoro::Task<void> SyncRunner::syncAfterUnlock() { co_await queueAutomaticRun(true); }

// Folds triggers together. If three arrive while another run holds the queue, the first sets
// `automaticWaiting_` and waits for the lock, and the other two return at once. The waiting run
// then serves all three.
QCoro::Task<void> SyncRunner::queueAutomaticRun(bool afterUnlock) {
    if (!canRunAutomatically())
        co_return;
    // Merged before the early return below, so an unlock that finds a run already waiting still
    // gets its company-vault reconciliation from that run.
    automaticAfterUnlock_ = automaticAfterUnlock_ || afterUnlock;
    if (automaticWaiting_)
        co_return;  // the run already waiting reads the newest file when it starts
    automaticWaiting_ = true;
    // The runner may be destroyed while this coroutine is suspended. `self` shows that afterwards,
    // and the local copy of the lock keeps the mutex alive until the guard, declared after it, has
    // released it.
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return;
    // Cleared only once the lock is held: from here on the run reads the vault, so a later trigger
    // has to queue a run of its own.
    automaticWaiting_ = false;
    // Takes the unlock wish and resets it in one step, leaving later triggers to set it afresh for
    // the next run.
    const bool unlockRun = std::exchange(automaticAfterUnlock_, false);
    // Another round follows only when a download could not be applied because the vault had
    // changed. If that happens in all three rounds, the run ends and leaves the rest to a later
    // trigger. Reconciliation belongs to the first round alone.
    for (int round = 0; round < maxRunRounds; ++round) {
        runAgain_ = false;
        co_await runActiveVault(unlockRun && round == 0);
        if (!self || !runAgain_)
            co_return;
        log(QStringLiteral("Tresor während des Syncs geändert, neuer Durchlauf."));
    }
}

// The current vault comes first, then the background vaults, then the reconciliation if this
// follows an unlock. The caller holds the run queue, so nothing in here may take it again.
QCoro::Task<void> SyncRunner::runActiveVault(bool afterUnlock) {
    QPointer<SyncRunner> self(this);
    if (!canRunAutomatically())
        co_return;
    const QString tag = afterUnlock ? QStringLiteral("Unlock-Sync") : QStringLiteral("Auto-Sync");
    try {
        if (std::optional<VaultRun> item = currentVaultRun()) {
            const VaultSyncReport report = co_await runVault(std::move(*item), false);
            if (!self)
                co_return;
            log(QStringLiteral("%1: %2: %3").arg(tag, enumName(report.result.action()), report.result.message()));
            // Read by the loop in `queueAutomaticRun`, which then starts again with the vault's
            // newer content.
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
    // Reached after a failed run of the current vault too, so one vault's error does not keep the
    // background vaults from syncing.
    co_await runBackgroundVaults(false);
    if (afterUnlock && self)
        co_await firmVaults_->run(vaultService_);
}

// Takes the queue and then reconciles, without the checks of an automatic run. `runActiveVault`
// calls the reconciler directly because it already runs inside the queue.
QCoro::Task<void> SyncRunner::reconcileFirmVaults() {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (self)
        co_await firmVaults_->run(vaultService_);
}

// Returns 0 if the runner was destroyed while waiting for its turn.
QCoro::Task<int> SyncRunner::restoreVaultsFromCloud() {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return 0;
    const int restored = co_await restoreFromCloud(&account_);
    co_return restored;
}

// `compared` is the sync metadata read together with the uploaded text at the start of the run.
// The result is false when the vault no longer matches it, was locked or is gone, and nothing is
// written then. Exceptions from the write reach the caller.
QCoro::Task<bool> SyncRunner::applyDownload(QString vaultId, SyncMeta compared, QString fileText, bool current) {
    VaultRef<SyncVault> vaults = vaultService_;
    if (!vaults)
        co_return false;
    // Checked and applied in one step of the vault service's write queue: no save can come
    // between the check and the write, and a save made while the run waited on the network
    // makes the check fail (the next round uploads it instead of overwriting it).
    // The state of the applied copy is kept as the state of this sync.
    std::optional<VaultRecord> record;
    // The row is looked up again by id to find the remote's key. Without a match `record` stays
    // empty and the key is the active provider's name.
    for (const VaultRecord& row : vaults->records()) {
        if (row.id == vaultId)
            record = row;
    }
    const QString remoteKey = remoteKeyOf(record);
    // Captures everything by value and leaves out `this`, since the step runs later in the vault
    // service's queue and must not depend on the runner. The remote key is worked out beforehand
    // for the same reason.
    std::function<QCoro::Task<bool>()> apply = [vaults, vaultId, compared, fileText, current,
                                                remoteKey]() -> QCoro::Task<bool> {
        if (!vaults)
            co_return false;
        // For the current vault the id catches a switch to another vault, and the metadata catches
        // a save. Both are needed, as the download would otherwise land in the wrong vault or
        // replace newer content.
        if (current) {
            const std::optional<VaultRecord>& record = vaults->currentRecord();
            const QString currentId = record ? record->id : QStringLiteral("default");
            if (!vaults->isUnlockedWithData() || currentId != vaultId || !vaults->file() ||
                !(vaults->file()->sync == compared))
                co_return false;
            vaults->applyRemoteToCurrent(fileText);
        } else {
            // A background session that was closed in the meantime is not found, which counts as
            // changed and not as an error.
            const VaultSession* session = vaults->sessions().find(vaultId);
            if (!session || !(session->file.sync == compared))
                co_return false;
            vaults->applyRemoteToSession(vaultId, fileText);
        }
        // Labelled with the remote it was reached with, so that a state from one provider can be
        // told from that of another or of a share key. Without a state nothing is saved, and the
        // download still counts as applied.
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

QCoro::Task<void> SyncRunner::syncBackgroundVaults() {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (self)
        co_await runBackgroundVaults(false);
}

// Goes through a list built once at the start, one vault after the other, and keeps each failure
// to its own vault. The caller holds the run queue. An empty list comes back when the service or
// backend is missing or the provider is `local`.
QCoro::Task<QList<VaultSyncReport>> SyncRunner::runBackgroundVaults(bool manual) {
    QPointer<SyncRunner> self(this);
    VaultRef<SyncVault> vaults = vaultService_;
    QList<VaultSyncReport> reports;
    if (!vaults || !account_.backend() || account_.activeProvider() == SyncProvider::local)
        co_return reports;
    const QList<BackgroundSyncItem> items = backgroundSyncItems(*vaults);
    for (const BackgroundSyncItem& item : items) {
        std::exception_ptr failure;
        try {
            VaultRun run{item.vaultId, item.record, item.fileJson, item.sync, false};
            const VaultSyncReport report = co_await runVault(std::move(run), manual);
            if (self)
                log(QStringLiteral("Background %1: %2").arg(item.vaultId, enumName(report.result.action())));
            reports.append(report);
        } catch (...) {
            // Only stored here: whether the runner still exists is checked first, and only then is
            // the failure logged and reported.
            failure = std::current_exception();
        }
        if (!self || !vaults)
            co_return reports;
        if (failure) {
            log(QStringLiteral("Background vault %1 sync failed: %2").arg(item.vaultId, failureLogText(failure)));
            // `runVault` keeps its own report only when it reaches its end, so after an exception
            // the report is made and kept here. A vault without a record is called "Standard".
            VaultSyncReport report{item.vaultId, item.record ? item.record->name : QStringLiteral("Standard"),
                                   SyncResult::error(failureText(failure), syncFailureKind(failure))};
            keepReport(report);
            reports.append(std::move(report));
        }
    }
    co_return reports;
}

// Only transfers: the result goes back to the caller as it is, without a report being kept or a
// download applied. If the runner is destroyed during the wait, the caller gets an error result.
QCoro::Task<SyncResult> SyncRunner::syncWithProvider(QString fileText, SyncMeta localMeta,
                                                     std::optional<QString> vaultId, std::optional<QString> vaultName) {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return SyncResult::error(VaultTransfer::noProviderText());
    // Named: GCC 12 destroys a braced temporary inside a co_await expression twice.
    SyncTarget target{vaultId.value_or(QStringLiteral("default")), vaultName.value_or(QStringLiteral("Standard"))};
    SyncResult result =
        co_await transfer_->withProvider(vaultService_, std::move(fileText), std::move(localMeta), std::move(target));
    co_return result;
}

// Like `syncWithProvider`, but the caller supplies the share key, so no registry row is consulted
// and the route is not checked here.
QCoro::Task<SyncResult> SyncRunner::syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId) {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (!self)
        co_return SyncResult::error(VaultTransfer::needsOwnCloudText());
    SyncResult result = co_await transfer_->underShareKey(vaultService_, std::move(fileText), std::move(localMeta),
                                                          std::move(sharedVaultId));
    co_return result;
}

// Detached because `runVault` calls it while its caller holds the run queue. Awaiting
// `pushRegistry` there would wait for a lock that is released only after the wait. The upload
// therefore runs once the present run has finished.
void SyncRunner::startRegistryUpload() { runDetached(pushRegistry(), QStringLiteral("[SyncService] pushRegistry")); }

QCoro::Task<void> SyncRunner::pushRegistry() {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    if (self)
        co_await runPushRegistry();
}

// Unlike an automatic sync this does not need an unlocked vault, since it reads the registry from
// storage. The caller holds the run queue.
QCoro::Task<void> SyncRunner::runPushRegistry() {
    // The local `shared_ptr` keeps this backend alive across the upload, even if the account
    // switches to another one meanwhile.
    std::shared_ptr<SyncBackend> backend = account_.backend();
    if (!backend || account_.activeProvider() == SyncProvider::local || account_.awaitsAccountAnswer())
        co_return;
    QPointer<SyncRunner> self(this);
    std::exception_ptr failure;
    qsizetype count = 0;
    try {
        QList<VaultRecord> records = co_await VaultRegistry::load();
        // Not even the names of vaults kept from this account reach it.
        records.removeIf([this](const VaultRecord& record) { return account_.holdsBack(record.id); });
        // Counted after the filter: with 5 records and 2 held back, 3 are uploaded and logged. At
        // 0 there is neither an upload nor a log line.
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
    // The log gets the failure's own text, while `lastError` gets the German text chosen by cause.
    if (failure) {
        log(QStringLiteral("Registry-Upload fehlgeschlagen: %1").arg(failureLogText(failure)));
        account_.setLastError(failureText(failure));
        co_return;
    }
    if (count > 0)
        log(QStringLiteral("Registry hochgeladen (%1 Vaults)").arg(count));
}

}  // namespace lockmere

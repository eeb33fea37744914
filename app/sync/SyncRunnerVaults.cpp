// One vault of a sync run on the route its registry row decides, and the manual sync of every
// vault the automatic run would sync.

#include "app/core/async/AsyncMutex.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/SyncRunner.h"
#include "app/sync/VaultTransfer.h"

#include <algorithm>

namespace lockmere {

namespace {

// Goes into the report of a skipped vault, as an error of the kind `other`.
const QString kNoShareKeyText =
    QStringLiteral("Geteilter Tresor ist noch nicht mit dem Server verbunden und wurde nicht synchronisiert.");

// What a member is told once when the vault left this device because its access was withdrawn.
QString accessWithdrawnText(const VaultRecord& record) {
    if (record.isFirmVault)
        return QStringLiteral(
                   "Dein Zugriff auf den Firmen-Tresor „%1“ wurde entzogen. Der Tresor wurde von "
                   "diesem Gerät entfernt.")
            .arg(record.name);
    return QStringLiteral(
               "Du wurdest aus dem geteilten Tresor „%1“ entfernt. Der Tresor wurde von diesem Gerät "
               "entfernt.")
        .arg(record.name);
}

// True only for someone else's vault with a known share key. Owners are left out, so their
// personal copy is never deleted by `removePersonalCopy`.
bool isMemberCopy(const std::optional<VaultRecord>& record) {
    return record && record->sharedVaultId && record->role != QLatin1String("owner");
}

}  // namespace

// Takes a snapshot of text and metadata with no suspension between the reads, so the two belong
// together. `applyDownload` later compares this metadata with the live file to notice a save. None
// if the vault is locked, has no file or yields no text.
std::optional<SyncRunner::VaultRun> SyncRunner::currentVaultRun() const {
    if (!vaultService_ || !vaultService_->isUnlockedWithData() || !vaultService_->file())
        return std::nullopt;
    const std::optional<QString> text = vaultService_->currentVaultFileJson();
    if (!text)
        return std::nullopt;
    const std::optional<VaultRecord> record = vaultService_->currentRecord();
    return VaultRun{record ? record->id : QStringLiteral("default"), record, *text, vaultService_->file()->sync, true};
}

// Works in stages: transfer on the vault's route, clean up a member's personal copy, act on the
// result, keep the report. The caller holds the run queue. After each wait the runner may be gone,
// and the report then goes back unfinished and is not kept. Exceptions from the transfer reach the
// caller.
QCoro::Task<VaultSyncReport> SyncRunner::runVault(VaultRun item, bool manual) {
    QPointer<SyncRunner> self(this);
    VaultRef<SyncVault> vaults = vaultService_;
    const std::optional<VaultRecord> record = item.record;
    const QString vaultId = item.vaultId;
    VaultSyncReport report{vaultId, record ? record->name : QStringLiteral("Standard")};
    const Route route = routeOf(record);
    switch (route) {
        case Route::share:
            // `routeOf` returns `share` only for a record with a `sharedVaultId`, so both
            // dereferences hold.
            report.result = co_await transfer_->underShareKey(vaultService_, item.fileText, item.meta,
                                                              *record->sharedVaultId, vaultId);
            break;
        // Nothing is sent on this route or the next. `skipped` sets them apart from a transfer
        // that was tried and failed.
        case Route::shareNeedsOwnCloud:
            report.result = SyncResult::error(VaultTransfer::needsOwnCloudText());
            report.skipped = true;
            break;
        case Route::shareWithoutKey:
            report.result = SyncResult::error(kNoShareKeyText);
            report.skipped = true;
            break;
        case Route::provider: {
            SyncTarget target{vaultId, report.vaultName};
            report.result =
                co_await transfer_->withProvider(vaultService_, item.fileText, item.meta, std::move(target));
            break;
        }
    }
    if (!self || !vaults)
        co_return report;

    const SyncResult& result = report.result;
    // A removed member's own storage must hold nothing of the vault: looked at once more then.
    const bool revoked = result.action() == SyncAction::accessRevoked;
    // After an error it is unclear how the vault stands, so the copy is left for a later run.
    // Otherwise it is looked for until a deletion has gone through, and a withdrawn access looks
    // again even after that.
    if (route == Route::share && isMemberCopy(record) && result.action() != SyncAction::error &&
        (revoked || !personalCopyGone_.contains(vaultId))) {
        co_await removePersonalCopy(vaultId, report.vaultName);
        if (!self || !vaults)
            co_return report;
    }
    switch (result.action()) {
        case SyncAction::accessRevoked:
            // Without a record there is no registry row to remove, so such a vault stays as it is
            // and only the report tells of the result.
            if (record) {
                co_await vaults->removeRevokedVault(record->id);
                // Done before the check of `self`, so the stored sync state goes along with the
                // vault even if the runner was destroyed meanwhile.
                SyncBaseFiles::remove(record->id);
                if (!self)
                    co_return report;
                log(item.current ? QStringLiteral("Vault %1 entfernt (Zugriff entzogen).").arg(vaultId)
                                 : QStringLiteral("Background vault %1 entfernt (Zugriff entzogen).").arg(vaultId));
                report.told = accessWithdrawnText(*record);
                // The report carries the text each time, but the notice is tied to the first time
                // per vault. A manual run also marks the vault as told, so a later automatic run
                // does not announce it again.
                if (!toldRevoked_.contains(vaultId)) {
                    toldRevoked_.insert(vaultId);
                    if (!manual)
                        emit notice(vaultId, *report.told);
                }
                // The registry in the cloud no longer names the vault either.
                startRegistryUpload();
            }
            break;
        case SyncAction::pulledRemote:
            if (result.data()) {
                std::exception_ptr failure;
                bool applied = false;
                try {
                    // Passes the metadata from the start of the run, not the present one, since
                    // the comparison is meant to reveal what changed during the transfer.
                    applied = co_await applyDownload(vaultId, item.meta, *result.data(), item.current);
                } catch (...) {
                    // The action stays `pulledRemote`, as the download itself worked. Only
                    // `applied` records that it could not be taken over.
                    failure = std::current_exception();
                }
                if (!self)
                    co_return report;
                if (failure) {
                    log(QStringLiteral("Tresor %1: Download nicht übernommen: %2")
                            .arg(vaultId, syncFailureText(failure)));
                    report.applied = VaultSyncReport::Applied::failed;
                } else {
                    // A refused download is not a failure. For the current vault `runActiveVault`
                    // answers `changedMeanwhile` with another round, while a background vault is
                    // only logged and waits for a later run.
                    report.applied =
                        applied ? VaultSyncReport::Applied::applied : VaultSyncReport::Applied::changedMeanwhile;
                    if (!applied && !item.current)
                        log(QStringLiteral("Background %1: geändert während des Syncs, nicht übernommen.")
                                .arg(vaultId));
                }
            }
            break;
        case SyncAction::pushedLocal:
        case SyncAction::conflictResolved:
            if (result.isMerge() && !manual)
                emit notice(vaultId, result.message());
            // Uploads of background vaults do not start a registry upload, so a run over many
            // vaults does not queue one for each.
            if (item.current)
                startRegistryUpload();
            break;
        // Results such as `noChange` and `error` need no further step, and the report alone
        // carries them.
        default:
            break;
    }
    keepReport(report);
    co_return report;
}

// Works on the own cloud only, and a failure is logged without changing the vault's result. It is
// awaited inside the run, so it has finished before a withdrawn vault is removed locally.
QCoro::Task<void> SyncRunner::removePersonalCopy(QString vaultId, QString vaultName) {
    std::shared_ptr<SyncBackend> backend = account_.backend();
    if (!backend || account_.activeProvider() != SyncProvider::tandrel)
        co_return;
    QPointer<SyncRunner> self(this);
    std::exception_ptr failure;
    bool removed = false;
    try {
        SyncTarget target{vaultId, vaultName};
        removed = co_await backend->deleteVault(std::move(target));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Tried again at the next run.
        log(QStringLiteral("Persönliche Kopie von %1 nicht entfernt: %2").arg(vaultId, syncFailureText(failure)));
        co_return;
    }
    // Noted whether or not a copy existed: if `deleteVault` returns false there was nothing to
    // remove, and later runs need not ask again. After a failure this line is not reached, which
    // is what brings the retry.
    personalCopyGone_.insert(vaultId);
    if (removed)
        log(QStringLiteral("Persönliche Kopie des geteilten Tresors %1 aus dem eigenen Speicher entfernt.")
                .arg(vaultId));
}

// Keeps one entry per vault id. A newer report takes the place of the old one, so the order of the
// list stays stable, and `changed` is emitted either way.
void SyncRunner::keepReport(const VaultSyncReport& report) {
    const auto same = std::find_if(reports_.begin(), reports_.end(),
                                   [&](const VaultSyncReport& kept) { return kept.vaultId == report.vaultId; });
    if (same != reports_.end())
        *same = report;
    else
        reports_.append(report);
    emit changed();
}

// Waits for its turn first and reads the current vault only then, so a save made during the wait
// is included. The list is empty if there is no unlocked vault with a file, and the background
// vaults are not tried in that case.
QCoro::Task<QList<VaultSyncReport>> SyncRunner::syncEveryVaultNow() {
    QPointer<SyncRunner> self(this);
    std::shared_ptr<AsyncMutex> queue = runLock_;
    AsyncMutex::Guard guard = co_await queue->lock();
    QList<VaultSyncReport> reports;
    if (!self)
        co_return reports;
    std::optional<VaultRun> current = currentVaultRun();
    if (!current)
        co_return reports;
    const VaultSyncReport first = co_await runVault(std::move(*current), true);
    if (!self)
        co_return reports;
    reports.append(first);
    // The same rule as in the automatic run: once the current vault has been withdrawn, the
    // background vaults are left alone.
    if (first.result.action() != SyncAction::accessRevoked) {
        const QList<VaultSyncReport> background = co_await runBackgroundVaults(true);
        if (!self)
            co_return reports;
        reports.append(background);
    }
    // The single runs have already entered their reports through `keepReport`. Replacing the list
    // drops vaults that were not part of this run: with A, B and C kept and only A and B synced, A
    // and B remain.
    reports_ = reports;
    emit changed();
    co_return reports;
}

}  // namespace lockmere

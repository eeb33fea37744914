#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/platform/time/Timers.h"
#include "app/sync/SyncResult.h"
#include "app/sync/VaultSyncReport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

class AsyncMutex;
class FirmVaultReconciler;
class SyncAccount;
class SyncBackend;
class VaultTransfer;

// The sync runs: the debounce that turns a burst of saves into one run, the serial run queue,
// and one transfer for every kind of vault. Runs never overlap: automatic runs (after a save or
// an unlock), manual syncs, background vaults, registry uploads, company-vault reconciliation
// and restores all wait in one queue, and a trigger that arrives while a run is in flight
// queues one more run (however many triggers arrive, one run waits). Each vault takes the route
// its registry row decides, and every route that transfers goes through the one VaultTransfer.
class SyncRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int syncDebounceMs = 2000;
    // Rounds one automatic run may take when a save keeps arriving between compare and apply.
    static constexpr int maxRunRounds = 3;

    SyncRunner(SyncAccount& account, Timers& timers, QObject* parent = nullptr);
    ~SyncRunner() override;

    void setVaultService(SyncVault* vaultService) { vaultService_ = vaultService; }
    SyncVault* vaultService() const { return vaultService_; }
    bool isSyncing() const;

    // (Re)starts the 2-second debounce after which the active vault is synchronised.
    void scheduleSync();
    bool isSyncScheduled() const { return debounce_->isActive(); }
    int scheduledSyncRemainingMs() const { return static_cast<int>(debounce_->remaining().count()); }
    // True while a run holds the queue.
    bool isRunQueued() const;

    // One automatic run of the current vault, then the background vaults. Does nothing unless
    // the vault is unlocked with data and a provider other than `local` is active; failures
    // are swallowed.
    QCoro::Task<void> syncActiveVault();
    // The same after an unlock or sign-in, followed by the company-vault reconciliation.
    QCoro::Task<void> syncAfterUnlock();
    // Every vault unlocked in the background.
    QCoro::Task<void> syncBackgroundVaults();
    // One vault through the active backend (queued); `vaultId` none is "default", `vaultName`
    // none is "Standard".
    QCoro::Task<SyncResult> syncWithProvider(QString fileText, SyncMeta localMeta, std::optional<QString> vaultId,
                                             std::optional<QString> vaultName);
    // One company vault through the own cloud's shared-vault endpoints (queued).
    QCoro::Task<SyncResult> syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId);
    // "Jetzt synchronisieren": every vault the automatic run would sync (the current vault, then
    // those unlocked in the background), in the run queue; a download is applied, a vault whose
    // access was withdrawn is removed, and the registry follows an upload. One report per vault,
    // the current vault's first; none while the vault service is locked.
    QCoro::Task<QList<VaultSyncReport>> syncEveryVaultNow();
    // What the latest run of each vault did (a manual sync replaces the whole list).
    const QList<VaultSyncReport>& vaultReports() const { return reports_; }
    // Uploads the local registry through the active backend (queued).
    QCoro::Task<void> pushRegistry();
    // Brings the company vaults of the registry in line with the server's list (queued).
    QCoro::Task<void> reconcileFirmVaults();
    // Downloads the registry and every vault file of the active backend into the vault folder
    // (a new machine, queued); returns the number of vault files restored.
    QCoro::Task<int> restoreVaultsFromCloud();

    // How a vault syncs, decided from its registry row alone, for the automatic runs, the
    // background vaults and the manual sync alike:
    //  - `share`: a vault with a share key (company or shared vault) while the own cloud is
    //    active, through the shared-vault endpoints;
    //  - `shareNeedsOwnCloud`: the same vault while another provider is active: not synced, since
    //    a shared vault never goes into anyone's personal storage;
    //  - `shareWithoutKey`: a vault shared with this account whose share key is not known yet:
    //    not synced, for the same reason;
    //  - `provider`: every other vault, through the active provider.
    enum class Route { provider, share, shareNeedsOwnCloud, shareWithoutKey };
    Route routeOf(const std::optional<VaultRecord>& record) const;

signals:
    void changed();
    // Something the user is told once (a German text), see SyncService::notice.
    void notice(const QString& vaultId, const QString& message);

private:
    bool canRunAutomatically() const;
    // The remote a vault's copy syncs with: the provider, or the share key of a shared vault.
    QString remoteKeyOf(const std::optional<VaultRecord>& record) const;
    QCoro::Task<void> queueAutomaticRun(bool afterUnlock);

    // The runs proper; callers hold the run queue.
    // One vault of a run, as read from the vault service.
    struct VaultRun {
        QString vaultId;
        std::optional<VaultRecord> record;
        QString fileText;
        SyncMeta meta;
        bool current = false;
    };
    std::optional<VaultRun> currentVaultRun() const;
    // One vault on its route, and what follows from the result (apply, removal, notice,
    // registry); `manual` runs tell the user through their report instead of `notice`.
    QCoro::Task<VaultSyncReport> runVault(VaultRun item, bool manual);
    // A copy of a vault shared with this account that earlier versions uploaded into the own
    // cloud's personal storage is deleted there (once per vault and program run).
    QCoro::Task<void> removePersonalCopy(QString vaultId, QString vaultName);
    void keepReport(const VaultSyncReport& report);
    QCoro::Task<void> runActiveVault(bool afterUnlock);
    QCoro::Task<QList<VaultSyncReport>> runBackgroundVaults(bool manual);
    QCoro::Task<void> runPushRegistry();

    // Applies a download to the current vault (or a background session) through the vault
    // service's write queue, unless the vault was saved or switched since `compared` was read.
    QCoro::Task<bool> applyDownload(QString vaultId, SyncMeta compared, QString fileText, bool current);
    void startRegistryUpload();
    void log(const QString& line) const;

    SyncAccount& account_;
    VaultRef<SyncVault> vaultService_;
    std::unique_ptr<Timer> debounce_;
    std::unique_ptr<VaultTransfer> transfer_;
    std::unique_ptr<FirmVaultReconciler> firmVaults_;

    // The serial run queue, shared with the runs waiting in it so that it outlives the runner.
    std::shared_ptr<AsyncMutex> runLock_;
    bool automaticWaiting_ = false;
    bool automaticAfterUnlock_ = false;
    bool runAgain_ = false;
    QList<VaultSyncReport> reports_;
    // Vaults whose personal copy was looked for and is gone; vaults whose removal was told.
    QSet<QString> personalCopyGone_;
    QSet<QString> toldRevoked_;
};

}  // namespace lockmere

#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/platform/time/Timers.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncProvider.h"
#include "app/sync/SyncResult.h"
#include "app/sync/TandrelCloudClient.h"
#include "app/sync/VaultSyncReport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class AsyncMutex;
class DropboxSyncClient;
class GDriveSyncClient;
class LoopbackRedirectServer;
class OneDriveSyncClient;

// The one sync service: the active provider and its backend, the debounce that turns a burst
// of saves into one run, and the runs themselves. Runs never overlap: automatic runs (after a
// save or an unlock), manual syncs, background vaults, registry uploads and restores all wait
// in one serial queue, and a trigger that arrives while a run is in flight queues one more run
// (however many triggers arrive, one run waits). Company vaults and shared vaults with a share key
// are synced through the own cloud's shared-vault endpoints.
class SyncService : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    static constexpr int syncDebounceMs = 2000;
    // Rounds one automatic run may take when a save keeps arriving between compare and apply.
    static constexpr int maxRunRounds = 3;
    static QString providerPreferenceKey() { return QStringLiteral("sync_active_provider"); }
    static QString lastSyncPreferenceKey() { return QStringLiteral("sync_last_sync"); }

    explicit SyncService(QObject* parent = nullptr, Timers& timers = Timers::system());
    ~SyncService() override;

    SyncProvider activeProvider() const { return provider_; }
    SyncBackend* activeBackend() const { return backend_.get(); }
    bool isSyncing() const { return syncing_; }
    // German text of the last failure (`lastError`).
    const std::optional<QString>& errorText() const { return errorText_; }
    // End of the last completed transfer; kept across restarts.
    const std::optional<QDateTime>& lastSync() const { return lastSync_; }

    void setVaultService(SyncVault* vaultService) { vaultService_ = vaultService; }
    SyncVault* vaultService() const { return vaultService_; }

    // The own cloud's client, created on first use (not signed in).
    TandrelCloudClient& cloudClient();
    // Replaces the own cloud's client (a client on another protected store, in tests and
    // benchmarks); an active own-cloud backend follows.
    void setCloudClient(std::shared_ptr<TandrelCloudClient> client);
    // Makes `backend` the active backend of `provider` without saving the choice (tests).
    void useBackend(SyncProvider provider, std::shared_ptr<SyncBackend> backend);

    // Sign-in and registration at the own cloud. On success the own cloud becomes the active
    // provider; on failure the error text is set and the error is rethrown unchanged.
    QCoro::Task<void> loginCloudAccount(QString email, QString password);
    QCoro::Task<void> registerCloudAccount(QString email, QString password);
    // Writes the active provider to `sync_active_provider`; failures are logged only.
    void saveActiveProvider();

    // Another own-cloud account signed in on this device than the one its vaults were synced
    // with: the vaults kept here reach the new account only once the user agrees.
    struct AccountChange {
        QString previousEmail;
        QString newEmail;
        // The vaults that would be uploaded (registry order).
        QStringList vaultNames;
        QStringList vaultIds;
        // Shared and company vaults of the earlier account: the new one has no access to their
        // copies (a refusal would remove them here), so they stay on this device whatever the answer.
        QStringList sharedVaultIds;
    };
    // The open question, once the vaults to name are known.
    const std::optional<AccountChange>& pendingAccountChange() const { return accountChange_; }
    // The signed-in account is another than the one this device's vaults are bound to, and the
    // user has not answered yet: nothing is transferred with the own cloud meanwhile.
    bool awaitsAccountAnswer() const;
    // Vault `vaultId` is kept from the own cloud: the question is open, or the user kept it local.
    bool holdsBack(const QString& vaultId) const;
    // The user's answer: yes, the vaults of the question sync with the new account from now on;
    // no, they stay on this device only (vaults made later sync as usual). The caller starts the
    // next run.
    void answerAccountChange(bool upload);

    // The session of the active provider ended (the server refused it, also after a refresh):
    // a new sign-in is needed. Set by the failure, cleared by a sign-in, a completed transfer or
    // another provider.
    bool needsSignIn() const { return signInNeeded_; }

    // Restores the provider saved in `sync_active_provider` (and the time of the last sync);
    // true when one other than `local` was restored. Its backend then connects in the
    // background.
    QCoro::Task<bool> restoreProvider();
    // Signs out of the active backend (when connected) and selects `provider`.
    QCoro::Task<void> switchProvider(SyncProvider provider);
    // Drops the active backend, signs out of it and selects `local`.
    QCoro::Task<void> disconnectProvider();

    // (Re)starts the 2-second debounce after which the active vault is synchronised.
    void scheduleSync();
    bool isSyncScheduled() const { return debounce_->isActive(); }
    int scheduledSyncRemainingMs() const { return static_cast<int>(debounce_->remaining().count()); }

    // One automatic run of the current vault, then the background vaults. Does nothing unless
    // the vault is unlocked with data and a provider other than `local` is active; failures
    // are swallowed.
    QCoro::Task<void> syncActiveVault();
    // The same after an unlock or sign-in, followed by the company-vault reconciliation.
    QCoro::Task<void> syncAfterUnlock();
    // Every vault unlocked in the background.
    QCoro::Task<void> syncBackgroundVaults();
    // The vault list's pull-to-refresh: completes at once, starting no sync and showing nothing
    // (the debounce after each save and the unlock already keep the vault in step).
    QCoro::Task<void> onPullToRefresh();

    // One vault through the active backend (queued); `vaultId` none is "default", `vaultName`
    // none is "Standard".
    QCoro::Task<SyncResult> syncWithProvider(QString fileText, SyncMeta localMeta, std::optional<QString> vaultId,
                                             std::optional<QString> vaultName);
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
    bool syncsThroughShare(const VaultRecord& record) const { return routeOf(record) == Route::share; }
    // "Jetzt synchronisieren": every vault the automatic run would sync (the current vault, then
    // those unlocked in the background), in the run queue; a download is applied, a vault whose
    // access was withdrawn is removed, and the registry follows an upload. One report per vault,
    // the current vault's first; none while the vault service is locked.
    QCoro::Task<QList<VaultSyncReport>> syncEveryVaultNow();
    // What the latest run of each vault did (a manual sync replaces the whole list).
    const QList<VaultSyncReport>& vaultReports() const { return reports_; }
    // One company vault through the own cloud's shared-vault endpoints (queued).
    QCoro::Task<SyncResult> syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId);
    // Uploads the local registry through the active backend (queued).
    QCoro::Task<void> pushRegistry();
    // Brings the company vaults of the registry in line with the server's list.
    QCoro::Task<void> reconcileFirmVaults();
    // Downloads the registry and every vault file of the active backend into the vault folder
    // (a new machine); returns the number of vault files restored.
    QCoro::Task<int> restoreVaultsFromCloud();

    bool isSyncConnected() const { return backend_ && backend_->isConnected(); }

    // The drive clients, created on first use and kept for the life of the service (a OneDrive
    // login replaces its client with one that carries the login's redirect URI).
    std::shared_ptr<DropboxSyncClient> dropboxClient();
    std::shared_ptr<GDriveSyncClient> gDriveClient();
    std::shared_ptr<OneDriveSyncClient> oneDriveClient();

    // OAuth logins of the drives (PKCE). There is at most one pending login for all providers;
    // a new one replaces it. OneDrive returns to a loopback server and completes when the login
    // has ended; Google Drive and Dropbox complete once the browser has been asked to open, and
    // their login ends in `handleOAuthCallback`. Every end of a login emits `oauthFinished`.
    static constexpr int oauthWaitMs = 300000;
    QCoro::Task<void> connectOneDrive();
    QCoro::Task<void> connectGDrive();
    QCoro::Task<void> connectDropbox();
    // Finishes an app-link login ("lockmere://oauth/<provider>?code=...&state=..."): true when
    // the code was exchanged and the provider is now active.
    QCoro::Task<bool> handleOAuthCallback(QUrl link);
    // Ends the pending login (the user gave up); nothing happens without one.
    void cancelOAuth();
    bool isAwaitingOAuth() const { return pkceVerifier_.has_value(); }
    // The provider of the pending login.
    std::optional<SyncProvider> pendingOAuthProvider() const { return pkceVerifier_ ? oauthProvider_ : std::nullopt; }
    // The loopback server of a pending OneDrive login (tests play the browser against it).
    LoopbackRedirectServer* loopbackServer() const;
    // Ends the pending login as if its 300 s had run out (its timer calls this; tests own the
    // clock and call it themselves).
    void expirePendingOAuth();
    // True while a run holds the queue.
    bool isRunQueued() const;

    void setLogSink(LogSink sink) { log_ = std::move(sink); }

signals:
    void changed();
    // A login has ended: `connected` when its provider is now the active one.
    void oauthFinished(SyncProvider provider, bool connected);
    // Something the user is told once (a German text): an automatic run merged the changes of
    // two devices into vault `vaultId`, a company vault the server no longer lists was set aside,
    // or a shared or company vault left this device because the member's access was withdrawn.
    void notice(const QString& vaultId, const QString& message);
    // The question of `pendingAccountChange` is open and waits for the user.
    void accountChangeAsked();
    void signInNeededChanged(bool needed);

private:
    // Binds the signed-in account when this device has none yet, or asks about the vaults of the
    // earlier one.
    QCoro::Task<void> settleAccount();
    void setSignInNeeded(bool needed);
    // After a completed sign-in to `next`: the provider left behind signs out, as a switch does.
    void leaveBackend(std::shared_ptr<SyncBackend> old, const std::shared_ptr<SyncBackend>& next);
    bool canRunAutomatically() const;
    // The remote a vault's copy syncs with: the provider, or the share key of a shared vault.
    QString remoteKeyOf(const std::optional<VaultRecord>& record) const;
    // The backend of a provider; none while that provider's backend is not available.
    std::shared_ptr<SyncBackend> createBackend(SyncProvider provider);
    QCoro::Task<void> signInToCloud(QString email, QString password, bool registration);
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
    QCoro::Task<void> runReconcileFirmVaults();
    QCoro::Task<void> runPushRegistry();
    QCoro::Task<int> runRestore();
    QCoro::Task<SyncResult> transferWithProvider(QString fileText, SyncMeta localMeta, SyncTarget target);
    // `vaultId` none: the vault of the registry with that share key, if any.
    QCoro::Task<SyncResult> transferSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId,
                                                std::optional<QString> vaultId = std::nullopt);
    // Applies a download to the current vault (or a background session) through the vault
    // service's write queue, unless the vault was saved or switched since `compared` was read.
    QCoro::Task<bool> applyDownload(QString vaultId, SyncMeta compared, QString fileText, bool current);
    void startRegistryUpload();

    // OAuth: a new pending login of `provider` (returns its number), and its end when it is
    // still the pending one.
    quint64 beginOAuth(SyncProvider provider);
    bool endOAuth(quint64 login, bool connected);
    bool isPendingOAuth(quint64 login) const;
    QCoro::Task<void> connectByAppLink(SyncProvider provider);
    QCoro::Task<void> runOneDriveLoopbackLogin(quint64 login);
    void activateDrive(SyncProvider provider, std::shared_ptr<SyncBackend> client);

    void setLastError(QString text);
    void markSynced();
    void log(const QString& line) const;

    SyncProvider provider_ = SyncProvider::local;
    std::shared_ptr<SyncBackend> backend_;
    std::shared_ptr<TandrelCloudClient> cloudClient_;
    VaultRef<SyncVault> vaultService_;
    std::unique_ptr<Timer> debounce_;
    bool syncing_ = false;
    std::shared_ptr<DropboxSyncClient> dropbox_;
    std::shared_ptr<GDriveSyncClient> gdrive_;
    std::shared_ptr<OneDriveSyncClient> onedrive_;
    std::optional<QString> pkceVerifier_;
    std::optional<QString> oauthState_;
    std::optional<SyncProvider> oauthProvider_;
    quint64 oauthLogin_ = 0;
    std::unique_ptr<Timer> oauthExpiry_;
    QPointer<LoopbackRedirectServer> loopback_;
    std::optional<QString> errorText_;
    std::optional<QDateTime> lastSync_;
    std::optional<AccountChange> accountChange_;
    bool signInNeeded_ = false;

    // The serial run queue, shared with the runs waiting in it so that it outlives the service.
    std::shared_ptr<AsyncMutex> runLock_;
    bool automaticWaiting_ = false;
    bool automaticAfterUnlock_ = false;
    bool runAgain_ = false;
    QList<VaultSyncReport> reports_;
    // Vaults whose personal copy was looked for and is gone; vaults whose removal was told.
    QSet<QString> personalCopyGone_;
    QSet<QString> toldRevoked_;
    LogSink log_;
};

// Start-up link: every save of the vault service restarts the sync debounce, and the sync
// service keeps the vault service.
void linkSyncAndVault(SyncService& sync, SyncVault& vault);

}  // namespace lockmere

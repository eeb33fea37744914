#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/platform/time/Timers.h"
#include "app/sync/DriveConnector.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncProvider.h"
#include "app/sync/SyncResult.h"
#include "app/sync/SyncRunner.h"
#include "app/sync/TandrelCloudClient.h"
#include "app/sync/VaultSyncReport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

class DropboxSyncClient;
class GDriveSyncClient;
class LoopbackRedirectServer;
class OneDriveSyncClient;

// What the sync screens and the composition root hold of sync: the account (the active provider,
// its session and the own cloud's client), the drive connector (provider choice and the OAuth
// logins) and the runner (the debounce, the run queue and the one transfer of every vault),
// each with one job; this only joins their signals and hands calls on.
class SyncService : public QObject {
    Q_OBJECT
public:
    using LogSink = SyncAccount::LogSink;
    using AccountChange = SyncAccount::AccountChange;
    using Route = SyncRunner::Route;

    static constexpr int syncDebounceMs = SyncRunner::syncDebounceMs;
    static constexpr int maxRunRounds = SyncRunner::maxRunRounds;
    static constexpr int oauthWaitMs = DriveConnector::oauthWaitMs;
    static QString providerPreferenceKey() { return SyncAccount::providerPreferenceKey(); }
    static QString lastSyncPreferenceKey() { return SyncAccount::lastSyncPreferenceKey(); }

    explicit SyncService(QObject* parent = nullptr, Timers& timers = Timers::system());
    ~SyncService() override;

    SyncAccount& account() const { return *account_; }
    DriveConnector& drives() const { return *drives_; }
    SyncRunner& runner() const { return *runner_; }

    // The account (SyncAccount).
    SyncProvider activeProvider() const { return account_->activeProvider(); }
    SyncBackend* activeBackend() const { return account_->backend().get(); }
    const std::optional<QString>& errorText() const { return account_->errorText(); }
    const std::optional<QDateTime>& lastSync() const { return account_->lastSync(); }
    TandrelCloudClient& cloudClient() { return account_->cloudClient(); }
    void setCloudClient(std::shared_ptr<TandrelCloudClient> client) { account_->setCloudClient(std::move(client)); }
    void useBackend(SyncProvider provider, std::shared_ptr<SyncBackend> backend) {
        account_->useBackend(provider, std::move(backend));
    }
    QCoro::Task<void> loginCloudAccount(QString email, QString password);
    QCoro::Task<void> registerCloudAccount(QString email, QString password);
    void saveActiveProvider() { account_->saveActiveProvider(); }
    const std::optional<AccountChange>& pendingAccountChange() const { return account_->pendingAccountChange(); }
    bool awaitsAccountAnswer() const { return account_->awaitsAccountAnswer(); }
    bool holdsBack(const QString& vaultId) const { return account_->holdsBack(vaultId); }
    void answerAccountChange(bool upload) { account_->answerAccountChange(upload); }
    bool needsSignIn() const { return account_->needsSignIn(); }
    QCoro::Task<void> disconnectProvider();
    bool isSyncConnected() const { return account_->isSyncConnected(); }
    void setLogSink(LogSink sink) { account_->setLogSink(std::move(sink)); }

    // The drive connector (DriveConnector).
    QCoro::Task<bool> restoreProvider();
    QCoro::Task<void> switchProvider(SyncProvider provider);
    std::shared_ptr<DropboxSyncClient> dropboxClient();
    std::shared_ptr<GDriveSyncClient> gDriveClient();
    std::shared_ptr<OneDriveSyncClient> oneDriveClient();
    QCoro::Task<void> connectOneDrive();
    QCoro::Task<void> connectGDrive();
    QCoro::Task<void> connectDropbox();
    QCoro::Task<bool> handleOAuthCallback(QUrl link);
    void cancelOAuth() { drives_->cancelOAuth(); }
    bool isAwaitingOAuth() const { return drives_->isAwaitingOAuth(); }
    std::optional<SyncProvider> pendingOAuthProvider() const { return drives_->pendingOAuthProvider(); }
    LoopbackRedirectServer* loopbackServer() const { return drives_->loopbackServer(); }
    void expirePendingOAuth() { drives_->expirePendingOAuth(); }

    // The runner (SyncRunner).
    void setVaultService(SyncVault* vaultService) { runner_->setVaultService(vaultService); }
    SyncVault* vaultService() const { return runner_->vaultService(); }
    bool isSyncing() const { return runner_->isSyncing(); }
    void scheduleSync() { runner_->scheduleSync(); }
    bool isSyncScheduled() const { return runner_->isSyncScheduled(); }
    int scheduledSyncRemainingMs() const { return runner_->scheduledSyncRemainingMs(); }
    bool isRunQueued() const { return runner_->isRunQueued(); }
    QCoro::Task<void> syncActiveVault();
    QCoro::Task<void> syncAfterUnlock();
    QCoro::Task<void> syncBackgroundVaults();
    QCoro::Task<SyncResult> syncWithProvider(QString fileText, SyncMeta localMeta, std::optional<QString> vaultId,
                                             std::optional<QString> vaultName);
    Route routeOf(const std::optional<VaultRecord>& record) const { return runner_->routeOf(record); }
    bool syncsThroughShare(const VaultRecord& record) const { return routeOf(record) == Route::share; }
    QCoro::Task<QList<VaultSyncReport>> syncEveryVaultNow();
    const QList<VaultSyncReport>& vaultReports() const { return runner_->vaultReports(); }
    QCoro::Task<SyncResult> syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId);
    QCoro::Task<void> pushRegistry();
    QCoro::Task<void> reconcileFirmVaults();
    QCoro::Task<int> restoreVaultsFromCloud();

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
    std::unique_ptr<SyncAccount> account_;
    std::unique_ptr<SyncRunner> runner_;
    std::unique_ptr<DriveConnector> drives_;
};

// Start-up link: every save of the vault service restarts the sync debounce, and the sync
// service keeps the vault service.
void linkSyncAndVault(SyncService& sync, SyncVault& vault);

}  // namespace lockmere

#pragma once

#include "app/core/vault/FirmVaultCreator.h"
#include "app/core/vault/VaultService.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncProvider.h"
#include "app/sync/TandrelCloudClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

// The one sync service: the active provider and its backend, and the debounce that turns a
// burst of saves into one sync of the current vault. Company vaults live in the own cloud, so
// the vault service creates them through this service.
class SyncService : public QObject, public FirmVaultCreator {
    Q_OBJECT
public:
    static constexpr int syncDebounceMs = 2000;
    static QString providerPreferenceKey() { return QStringLiteral("sync_active_provider"); }

    explicit SyncService(QObject* parent = nullptr);
    ~SyncService() override;

    SyncProvider activeProvider() const { return provider_; }
    bool isSyncing() const { return syncing_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    void setVaultService(VaultService* vaultService) { vaultService_ = vaultService; }
    VaultService* vaultService() const { return vaultService_; }

    // The own cloud's client, created on first use (not signed in).
    TandrelCloudClient& cloudClient();

    // Needs a signed-in own-cloud client; company vaults are not available in this version yet.
    QCoro::Task<VaultRecord> createFirmVault(VaultService& vault, QString name) override;

    // Sign-in and registration at the own cloud. On success the own cloud becomes the active
    // provider; on failure the error text is set and the error is rethrown unchanged.
    QCoro::Task<void> loginCloudAccount(QString email, QString password);
    QCoro::Task<void> registerCloudAccount(QString email, QString password);
    // Writes the active provider to `sync_active_provider`; failures are logged only.
    void saveActiveProvider();

    // Restores the provider saved in `sync_active_provider`; true when one other than `local`
    // was restored. Its backend then connects in the background.
    QCoro::Task<bool> restoreProvider();

    // (Re)starts the 2-second debounce after which the active vault is synchronised.
    void scheduleSync();
    bool isSyncScheduled() const { return debounce_.isActive(); }
    int scheduledSyncRemainingMs() const { return debounce_.isActive() ? debounce_.remainingTime() : 0; }

    // Synchronises the current vault when it is unlocked, a backend other than `local` is active
    // and no sync is running; failures are swallowed.
    QCoro::Task<void> syncActiveVault();
    // The same, started after each entry into the unlocked state.
    QCoro::Task<void> syncAfterUnlock();
    // The vault list's pull-to-refresh: completes at once, starting no sync and showing nothing
    // (the debounce after each save and the unlock already keep the vault in step).
    QCoro::Task<void> onPullToRefresh();

    bool isSyncConnected() const { return backend_ && backend_->isConnected(); }
    bool isAwaitingOAuth() const { return awaitingOAuth_; }

signals:
    void changed();

private:
    bool canSync() const;
    // The backend of a provider; none while that provider's backend is not available.
    std::shared_ptr<SyncBackend> createBackend(SyncProvider provider);
    QCoro::Task<void> signInToCloud(QString email, QString password, bool registration);

    SyncProvider provider_ = SyncProvider::local;
    std::shared_ptr<SyncBackend> backend_;
    std::shared_ptr<TandrelCloudClient> cloudClient_;
    QPointer<VaultService> vaultService_;
    QTimer debounce_;
    bool syncing_ = false;
    bool awaitingOAuth_ = false;
    std::optional<QString> errorText_;
};

// Start-up link: every save of the vault service restarts the sync debounce, and the sync
// service keeps the vault service.
void linkSyncAndVault(SyncService& sync, VaultService& vault);

}  // namespace lockmere

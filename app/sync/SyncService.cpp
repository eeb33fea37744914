/*
 * Builds the three sync parts around one shared account, chains their signals into one set and
 * passes calls straight to the part that does the work. Callers get the part's own task back, so
 * results and exceptions reach them unaltered. The one decision made here is turning the error
 * text of a refused session into the sign-in-needed flag. linkSyncAndVault completes the wiring:
 * until it has run, a saved vault does not schedule a sync through this service.
 */
#include "app/sync/SyncService.h"

#include "app/core/vault/ports/SyncVault.h"
#include "app/sync/SyncFailureText.h"

namespace lockmere {

// The parts are built in the order the header declares them, account_ first, because the other two
// take a reference to it. Declaring account_ below them would dereference a pointer that is still
// empty.
SyncService::SyncService(QObject* parent, Timers& timers)
    : QObject(parent),
      account_(std::make_unique<SyncAccount>()),
      runner_(std::make_unique<SyncRunner>(*account_, timers)),
      drives_(std::make_unique<DriveConnector>(*account_, timers)) {
    // Signals are chained to signals: `changed` of each of the three parts comes out as the one
    // `changed` of this service, without telling which part it came from.
    connect(account_.get(), &SyncAccount::changed, this, &SyncService::changed);
    connect(account_.get(), &SyncAccount::accountChangeAsked, this, &SyncService::accountChangeAsked);
    connect(account_.get(), &SyncAccount::signInNeededChanged, this, &SyncService::signInNeededChanged);
    connect(runner_.get(), &SyncRunner::changed, this, &SyncService::changed);
    connect(runner_.get(), &SyncRunner::notice, this, &SyncService::notice);
    connect(drives_.get(), &DriveConnector::changed, this, &SyncService::changed);
    connect(drives_.get(), &DriveConnector::oauthFinished, this, &SyncService::oauthFinished);
    // The text of a refused session is chosen by its cause (SyncFailureText), wherever the
    // failure was met; it stays until something shows the session works again.
    connect(this, &SyncService::changed, this, [this] {
        // Connected in the constructor, this runs before directly connected listeners that join
        // later, so they find the flag already set. It only raises the flag; another text, or
        // none, leaves it as it was.
        if (account_->errorText() && *account_->errorText() == syncSignInAgainText())
            account_->setSignInNeeded(true);
    });
}

// Members are destroyed in reverse order, drives_, runner_, then account_, so the account outlives
// the two parts built on it.
SyncService::~SyncService() = default;

QCoro::Task<void> SyncService::loginCloudAccount(QString email, QString password) {
    // Not a coroutine itself: the strings move on into the account's call, and its task goes back
    // to the caller, who awaits it.
    return account_->loginCloudAccount(std::move(email), std::move(password));
}

QCoro::Task<void> SyncService::registerCloudAccount(QString email, QString password) {
    return account_->registerCloudAccount(std::move(email), std::move(password));
}

QCoro::Task<void> SyncService::disconnectProvider() { return account_->disconnectProvider(); }

QCoro::Task<bool> SyncService::restoreProvider() { return drives_->restoreProvider(); }

QCoro::Task<void> SyncService::switchProvider(SyncProvider provider) { return drives_->switchProvider(provider); }

std::shared_ptr<DropboxSyncClient> SyncService::dropboxClient() { return drives_->dropboxClient(); }

std::shared_ptr<GDriveSyncClient> SyncService::gDriveClient() { return drives_->gDriveClient(); }

std::shared_ptr<OneDriveSyncClient> SyncService::oneDriveClient() { return drives_->oneDriveClient(); }

QCoro::Task<void> SyncService::connectOneDrive() { return drives_->connectOneDrive(); }

QCoro::Task<void> SyncService::connectGDrive() { return drives_->connectGDrive(); }

QCoro::Task<void> SyncService::connectDropbox() { return drives_->connectDropbox(); }

QCoro::Task<bool> SyncService::handleOAuthCallback(QUrl link) { return drives_->handleOAuthCallback(std::move(link)); }

QCoro::Task<void> SyncService::syncActiveVault() { return runner_->syncActiveVault(); }

QCoro::Task<void> SyncService::syncAfterUnlock() { return runner_->syncAfterUnlock(); }

QCoro::Task<void> SyncService::syncBackgroundVaults() { return runner_->syncBackgroundVaults(); }

QCoro::Task<SyncResult> SyncService::syncWithProvider(QString fileText, SyncMeta localMeta,
                                                      std::optional<QString> vaultId,
                                                      std::optional<QString> vaultName) {
    return runner_->syncWithProvider(std::move(fileText), std::move(localMeta), std::move(vaultId),
                                     std::move(vaultName));
}

QCoro::Task<QList<VaultSyncReport>> SyncService::syncEveryVaultNow() { return runner_->syncEveryVaultNow(); }

QCoro::Task<SyncResult> SyncService::syncSharedVault(QString fileText, SyncMeta localMeta, QString sharedVaultId) {
    return runner_->syncSharedVault(std::move(fileText), std::move(localMeta), std::move(sharedVaultId));
}

QCoro::Task<void> SyncService::pushRegistry() { return runner_->pushRegistry(); }

QCoro::Task<void> SyncService::reconcileFirmVaults() { return runner_->reconcileFirmVaults(); }

QCoro::Task<int> SyncService::restoreVaultsFromCloud() { return runner_->restoreVaultsFromCloud(); }

void linkSyncAndVault(SyncService& sync, SyncVault& vault) {
    // With the unique connection, linking the same pair twice still schedules once per save. This
    // needs a member function as the slot; Qt cannot compare lambdas.
    QObject::connect(&vault.events(), &VaultEvents::saved, &sync, &SyncService::scheduleSync, Qt::UniqueConnection);
    // Only the address is passed on, so ownership of the vault service stays with the caller.
    sync.setVaultService(&vault);
}

}  // namespace lockmere

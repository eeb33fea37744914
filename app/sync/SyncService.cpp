#include "app/sync/SyncService.h"

#include "app/core/async/AsyncMutex.h"
#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/sync/CloudAccountBinding.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/SyncLog.h"
#include "app/sync/drives/DropboxSyncClient.h"
#include "app/sync/drives/GDriveSyncClient.h"
#include "app/sync/drives/OneDriveSyncClient.h"

#include <QDebug>

namespace lockmere {

SyncService::SyncService(QObject* parent, Timers& timers) : QObject(parent), runLock_(std::make_shared<AsyncMutex>()) {
    debounce_ =
        timers.create([this] { runDetached(syncActiveVault(), QStringLiteral("[SyncService] syncActiveVault")); });
    oauthExpiry_ = timers.create([this] { expirePendingOAuth(); });
    // The text of a refused session is chosen by its cause (SyncFailureText), wherever the
    // failure was met; it stays until something shows the session works again.
    connect(this, &SyncService::changed, this, [this] {
        if (errorText_ && *errorText_ == syncSignInAgainText())
            setSignInNeeded(true);
    });
}

SyncService::~SyncService() = default;

bool SyncService::isRunQueued() const { return runLock_->isLocked(); }

TandrelCloudClient& SyncService::cloudClient() {
    if (!cloudClient_)
        cloudClient_ = std::make_shared<TandrelCloudClient>();
    return *cloudClient_;
}

void SyncService::setCloudClient(std::shared_ptr<TandrelCloudClient> client) {
    cloudClient_ = std::move(client);
    if (provider_ == SyncProvider::tandrel)
        backend_ = cloudClient_;
}

void SyncService::useBackend(SyncProvider provider, std::shared_ptr<SyncBackend> backend) {
    provider_ = provider;
    backend_ = std::move(backend);
    emit changed();
}

void SyncService::log(const QString& line) const {
    if (log_)
        log_(line);
    qDebug().noquote() << "[SyncService]" << line;
}

void SyncService::setLastError(QString text) {
    errorText_ = std::move(text);
    emit changed();
}

void SyncService::setSignInNeeded(bool needed) {
    if (signInNeeded_ == needed)
        return;
    signInNeeded_ = needed;
    emit signInNeededChanged(needed);
}

void SyncService::leaveBackend(std::shared_ptr<SyncBackend> old, const std::shared_ptr<SyncBackend>& next) {
    // A new client of the same provider has just stored its tokens under the same keys.
    if (!old || old == next || (next && old->provider() == next->provider()) || !old->isConnected())
        return;
    auto signOut = [](std::shared_ptr<SyncBackend> backend, QPointer<SyncService> self) -> QCoro::Task<void> {
        try {
            co_await backend->disconnect();
        } catch (const std::exception& e) {
            if (self)
                self->log(QStringLiteral("Disconnect during provider switch failed: %1").arg(lockmere::errorText(e)));
        }
    };
    runDetached(signOut(std::move(old), QPointer<SyncService>(this)), QStringLiteral("[SyncService] leave provider"));
}

namespace {

// The account a session belongs to: its user id, or its e-mail where the server named none.
QString accountOf(const TandrelCloudClient& client) {
    if (client.userId() && !client.userId()->isEmpty())
        return *client.userId();
    return client.email().value_or(QString());
}

}  // namespace

bool SyncService::awaitsAccountAnswer() const {
    if (provider_ != SyncProvider::tandrel || !cloudClient_)
        return false;
    const QString account = accountOf(*cloudClient_);
    if (account.isEmpty())
        return false;
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    return bound && bound->account != account;
}

bool SyncService::holdsBack(const QString& vaultId) const {
    if (provider_ != SyncProvider::tandrel)
        return false;
    if (awaitsAccountAnswer())
        return true;
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    return bound && bound->holds(vaultId);
}

QCoro::Task<void> SyncService::settleAccount() {
    std::shared_ptr<TandrelCloudClient> client = cloudClient_;
    if (provider_ != SyncProvider::tandrel || !client)
        co_return;
    const QString account = accountOf(*client);
    if (account.isEmpty())
        co_return;
    const QString email = client->email().value_or(QString());
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    if (bound && bound->account == account) {
        accountChange_.reset();
        co_return;
    }
    QPointer<SyncService> self(this);
    QList<VaultRecord> records;
    try {
        records = co_await VaultRegistry::load();
    } catch (const std::exception& e) {
        // Undecided: with another account bound, nothing is transferred until the next sign-in.
        if (self)
            logFailure(lcSync(), QStringLiteral("[SyncService] reading the vaults for the account question"), e);
        co_return;
    }
    if (!self || accountOf(*client) != account)
        co_return;
    AccountChange change{bound ? bound->email : QString(), email, {}, {}, {}};
    for (const VaultRecord& record : records) {
        if (record.sharedVaultId) {
            change.sharedVaultIds.append(record.id);
        } else {
            change.vaultNames.append(record.name);
            change.vaultIds.append(record.id);
        }
    }
    if (!bound || change.vaultIds.isEmpty()) {
        // The first account of this device, or nothing to ask about.
        CloudAccountBinding{account, email, bound ? change.sharedVaultIds : QStringList()}.save();
        accountChange_.reset();
        emit changed();
        co_return;
    }
    log(QStringLiteral("Anderes Konto angemeldet: %1 Tresore warten auf die Zustimmung.").arg(change.vaultIds.size()));
    accountChange_ = std::move(change);
    emit changed();
    emit accountChangeAsked();
}

void SyncService::answerAccountChange(bool upload) {
    if (!accountChange_ || !cloudClient_)
        return;
    const QString account = accountOf(*cloudClient_);
    if (account.isEmpty())
        return;
    CloudAccountBinding binding{account, accountChange_->newEmail, accountChange_->sharedVaultIds};
    if (!upload)
        binding.heldVaultIds += accountChange_->vaultIds;
    binding.save();
    log(upload ? QStringLiteral("Tresore werden in das neue Konto hochgeladen.")
               : QStringLiteral("Tresore bleiben lokal."));
    accountChange_.reset();
    emit changed();
}

void SyncService::markSynced() {
    setSignInNeeded(false);
    lastSync_ = QDateTime::currentDateTime();
    try {
        Platform::preferences().setValue(lastSyncPreferenceKey(), lastSync_->toMSecsSinceEpoch());
    } catch (const std::exception& e) {
        log(QStringLiteral("Sync-Zeit speichern fehlgeschlagen: %1").arg(lockmere::errorText(e)));
    }
}

std::shared_ptr<SyncBackend> SyncService::createBackend(SyncProvider provider) {
    switch (provider) {
        case SyncProvider::tandrel:
            cloudClient();
            return cloudClient_;
        case SyncProvider::dropbox:
            return dropboxClient();
        case SyncProvider::gdrive:
            return gDriveClient();
        case SyncProvider::onedrive:
            return oneDriveClient();
        case SyncProvider::local:
            break;
    }
    return nullptr;
}

QCoro::Task<void> SyncService::loginCloudAccount(QString email, QString password) {
    co_await signInToCloud(std::move(email), std::move(password), false);
}

QCoro::Task<void> SyncService::registerCloudAccount(QString email, QString password) {
    co_await signInToCloud(std::move(email), std::move(password), true);
}

QCoro::Task<void> SyncService::signInToCloud(QString email, QString password, bool registration) {
    errorText_.reset();
    QPointer<SyncService> self(this);
    cloudClient();
    std::shared_ptr<TandrelCloudClient> client = cloudClient_;
    std::exception_ptr failure;
    try {
        if (registration)
            co_await client->registerAccount(email, password);
        else
            co_await client->login(email, password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        errorText_ = syncFailureText(failure);
        emit changed();
        std::rethrow_exception(failure);
    }
    leaveBackend(backend_, client);
    provider_ = SyncProvider::tandrel;
    backend_ = client;
    saveActiveProvider();
    setSignInNeeded(false);
    emit changed();
    co_await settleAccount();
}

void SyncService::saveActiveProvider() {
    try {
        Platform::preferences().setValue(providerPreferenceKey(), enumName(provider_));
        qDebug().noquote() << "[SyncService] Provider gespeichert:" << enumName(provider_);
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("[SyncService] saving the provider"), e);
    }
}

QCoro::Task<bool> SyncService::restoreProvider() {
    std::optional<QString> saved;
    try {
        const std::optional<QVariant> lastMs = Platform::preferences().value(lastSyncPreferenceKey());
        bool ok = false;
        const qint64 ms = lastMs ? lastMs->toLongLong(&ok) : 0;
        if (ok && ms > 0)
            lastSync_ = QDateTime::fromMSecsSinceEpoch(ms);
        saved = Platform::preferences().string(providerPreferenceKey());
    } catch (const std::exception& e) {
        log(QStringLiteral("Provider laden fehlgeschlagen: %1").arg(lockmere::errorText(e)));
        co_return false;
    }
    if (!saved)
        co_return false;
    log(QStringLiteral("Gespeicherter Provider: %1").arg(*saved));
    const std::optional<SyncProvider> provider = enumFromName<SyncProvider>(*saved);
    if (!provider || *provider == SyncProvider::local)
        co_return false;
    log(QStringLiteral("Restore: %1").arg(*saved));
    provider_ = *provider;
    backend_ = createBackend(*provider);
    emit changed();
    if (std::shared_ptr<SyncBackend> backend = backend_) {
        QPointer<SyncService> self(this);
        auto connectQuietly = [](std::shared_ptr<SyncBackend> target,
                                 QPointer<SyncService> owner) -> QCoro::Task<void> {
            std::optional<QString> failure;
            std::exception_ptr cause;
            try {
                co_await target->connect();
            } catch (const std::exception& e) {
                failure = lockmere::errorText(e);
                cause = std::current_exception();
            }
            if (!owner)
                co_return;
            if (failure) {
                owner->log(QStringLiteral("Hintergrund-Verbindung fehlgeschlagen: %1").arg(*failure));
                owner->errorText_ = syncConnectFailureText(cause);
            } else {
                owner->log(QStringLiteral("Hintergrund-Verbindung erfolgreich: %1").arg(enumName(target->provider())));
            }
            emit owner->changed();
            if (!failure)
                co_await owner->settleAccount();
        };
        runDetached(connectQuietly(backend, self), QStringLiteral("[SyncService] connect"));
    }
    co_return true;
}

void SyncService::scheduleSync() { debounce_->start(std::chrono::milliseconds(syncDebounceMs)); }

QCoro::Task<void> SyncService::switchProvider(SyncProvider provider) {
    if (provider == provider_)
        co_return;
    QPointer<SyncService> self(this);
    if (std::shared_ptr<SyncBackend> old = backend_; old && old->isConnected()) {
        try {
            co_await old->disconnect();
        } catch (const std::exception& e) {
            if (self)
                log(QStringLiteral("Disconnect during provider switch failed: %1").arg(lockmere::errorText(e)));
        }
        if (!self)
            co_return;
    }
    provider_ = provider;
    errorText_.reset();
    backend_ = createBackend(provider);
    saveActiveProvider();
    setSignInNeeded(false);
    emit changed();
}

QCoro::Task<void> SyncService::disconnectProvider() {
    std::shared_ptr<SyncBackend> old = std::exchange(backend_, nullptr);
    if (!old)
        co_return;
    QPointer<SyncService> self(this);
    co_await old->disconnect();
    if (!self)
        co_return;
    provider_ = SyncProvider::local;
    saveActiveProvider();
    setSignInNeeded(false);
    emit changed();
}

QCoro::Task<void> SyncService::onPullToRefresh() { co_return; }

void linkSyncAndVault(SyncService& sync, SyncVault& vault) {
    QObject::connect(&vault.events(), &VaultEvents::saved, &sync, &SyncService::scheduleSync, Qt::UniqueConnection);
    sync.setVaultService(&vault);
}

}  // namespace lockmere

#include "app/sync/SyncService.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/sync/SyncFailureText.h"

#include <QDebug>

namespace lockmere {

SyncService::SyncService(QObject* parent) : QObject(parent) {
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(syncDebounceMs);
    connect(&debounce_, &QTimer::timeout, this,
            [this] { runDetached(syncActiveVault(), QStringLiteral("[SyncService] syncActiveVault")); });
}

SyncService::~SyncService() = default;

TandrelCloudClient& SyncService::cloudClient() {
    if (!cloudClient_)
        cloudClient_ = std::make_shared<TandrelCloudClient>();
    return *cloudClient_;
}

std::shared_ptr<SyncBackend> SyncService::createBackend(SyncProvider provider) {
    if (provider == SyncProvider::tandrel) {
        cloudClient();
        return cloudClient_;
    }
    // The drive backends (Dropbox, Google Drive, OneDrive) are not part of this build yet; a
    // restored drive provider stays without backend and is not synchronised.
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
    provider_ = SyncProvider::tandrel;
    backend_ = client;
    saveActiveProvider();
    emit changed();
}

void SyncService::saveActiveProvider() {
    try {
        Platform::preferences().setValue(providerPreferenceKey(), enumName(provider_));
        qDebug().noquote() << "[SyncService] Provider gespeichert:" << enumName(provider_);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SyncService] Provider speichern fehlgeschlagen:" << lockmere::errorText(e);
    }
}

QCoro::Task<bool> SyncService::restoreProvider() {
    std::optional<QString> saved;
    try {
        saved = Platform::preferences().string(providerPreferenceKey());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SyncService] restoreProvider:" << lockmere::errorText(e);
        co_return false;
    }
    if (!saved)
        co_return false;
    const std::optional<SyncProvider> provider = enumFromName<SyncProvider>(*saved);
    if (!provider || *provider == SyncProvider::local)
        co_return false;
    provider_ = *provider;
    backend_ = createBackend(*provider);
    emit changed();
    if (std::shared_ptr<SyncBackend> backend = backend_) {
        QPointer<SyncService> self(this);
        auto connectQuietly = [](std::shared_ptr<SyncBackend> target,
                                 QPointer<SyncService> owner) -> QCoro::Task<void> {
            bool failed = false;
            try {
                co_await target->connect();
            } catch (const std::exception& e) {
                failed = true;
                qDebug().noquote() << "[SyncService] connect failed:" << lockmere::errorText(e);
            }
            if (!owner)
                co_return;
            if (failed)
                owner->errorText_ = QStringLiteral("Cloud nicht erreichbar. Offline-Modus aktiv.");
            emit owner->changed();
        };
        runDetached(connectQuietly(backend, self), QStringLiteral("[SyncService] connect"));
    }
    co_return true;
}

void SyncService::scheduleSync() { debounce_.start(); }

bool SyncService::canSync() const {
    return vaultService_ && vaultService_->isUnlockedWithData() && backend_ && provider_ != SyncProvider::local &&
           !syncing_;
}

QCoro::Task<void> SyncService::syncActiveVault() {
    if (!canSync())
        co_return;
    // The transfer itself belongs to the provider backends, which are not built yet.
    co_return;
}

QCoro::Task<void> SyncService::syncAfterUnlock() {
    try {
        co_await syncActiveVault();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SyncService] syncAfterUnlock:" << lockmere::errorText(e);
    }
}

QCoro::Task<void> SyncService::onPullToRefresh() { co_return; }

QCoro::Task<VaultRecord> SyncService::createFirmVault(VaultService&, QString) {
    if (!cloudClient().isSignedIn())
        throw VaultServiceException(QStringLiteral("Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung."));
    throw VaultServiceException(QStringLiteral("Firmen-Tresore sind in dieser Version noch nicht verfügbar."));
    co_return VaultRecord();
}

void linkSyncAndVault(SyncService& sync, VaultService& vault) {
    QObject::connect(&vault, &VaultService::saved, &sync, &SyncService::scheduleSync, Qt::UniqueConnection);
    sync.setVaultService(&vault);
}

}  // namespace lockmere

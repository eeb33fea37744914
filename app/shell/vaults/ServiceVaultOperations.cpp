#include "app/shell/vaults/ServiceVaultOperations.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultService.h"
#include "app/sync/SyncService.h"

#include <concepts>

namespace lockmere {

namespace {

// The operations for several vaults and for the master password come to the vault service
// one after the other; each is used as soon as the service offers it, and until then the
// screens report that it is not available yet.
const QString kNotAvailable = QStringLiteral("Diese Funktion ist in dieser Version noch nicht verfügbar.");

template <typename S>
concept HasVaultSelection = requires(S& s, const QString& id) {
    { s.isVaultUnlocked(id) } -> std::convertible_to<bool>;
    { s.isVaultVisible(id) } -> std::convertible_to<bool>;
    s.setVaultVisible(id, true);
};

template <typename S>
concept HasVaultLifecycle = requires(S& s, const QString& id, const VaultRecord& record, SyncService* sync) {
    s.createVault(id, true, sync);
    s.switchVault(record);
    s.renameVault(id, id);
    s.deleteVault(id);
};

template <typename S>
concept HasMasterPasswordChange = requires(S& s, const QString& text) {
    s.changeMasterPassword(text, text);
};

template <typename S>
concept HasRecoveryReset = requires(S& s, const QString& text) {
    { s.isRecoveryEnabled() } -> std::convertible_to<bool>;
    s.resetPasswordWithRecoveryCode(text, text);
};

template <typename S>
bool vaultUnlocked(const S& s, const QString& id) {
    if constexpr (HasVaultSelection<S>) {
        return s.isVaultUnlocked(id);
    } else {
        const std::optional<VaultRecord>& current = s.currentRecord();
        return s.sessions().contains(id) || (current && current->id == id && s.isUnlockedWithData());
    }
}

template <typename S>
bool vaultVisible(const S& s, const QString& id) {
    if constexpr (HasVaultSelection<S>) {
        return s.isVaultVisible(id);
    } else {
        const std::optional<VaultRecord>& current = s.currentRecord();
        return current && current->id == id;
    }
}

template <typename S>
void showVault(S& s, const QString& id, bool visible) {
    if constexpr (HasVaultSelection<S>)
        s.setVaultVisible(id, visible);
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
QCoro::Task<VaultRecord> create(S& s, QString name, bool firm, SyncService* sync) {
    if constexpr (HasVaultLifecycle<S>)
        co_return co_await s.createVault(std::move(name), firm, sync);
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
QCoro::Task<void> switchTo(S& s, VaultRecord record) {
    if constexpr (HasVaultLifecycle<S>)
        co_await s.switchVault(std::move(record));
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
QCoro::Task<void> rename(S& s, QString id, QString name) {
    if constexpr (HasVaultLifecycle<S>)
        co_await s.renameVault(std::move(id), std::move(name));
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
QCoro::Task<void> remove(S& s, QString id) {
    if constexpr (HasVaultLifecycle<S>)
        co_await s.deleteVault(std::move(id));
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
QCoro::Task<void> changePassword(S& s, QString current, QString next) {
    if constexpr (HasMasterPasswordChange<S>)
        co_await s.changeMasterPassword(std::move(current), std::move(next));
    else
        throw VaultServiceException(kNotAvailable);
}

template <typename S>
bool recoveryEnabled(const S& s) {
    if constexpr (HasRecoveryReset<S>)
        return s.isRecoveryEnabled();
    else
        return false;
}

template <typename S>
QCoro::Task<int> resetWithCode(S& s, QString code, QString password) {
    if constexpr (HasRecoveryReset<S>)
        co_return co_await s.resetPasswordWithRecoveryCode(std::move(code), std::move(password));
    else
        throw VaultServiceException(kNotAvailable);
}

}  // namespace

ServiceVaultOperations::ServiceVaultOperations(VaultService* vaults, SyncService* sync, QObject* parent)
    : VaultOperations(parent), vaults_(vaults), sync_(sync) {
    Q_ASSERT(vaults);
    connect(vaults, &VaultService::changed, this, &VaultOperations::changed);
}

VaultService& ServiceVaultOperations::service() const {
    if (!vaults_)
        throw VaultServiceException(QStringLiteral("Tresor ist gesperrt."));
    return *vaults_;
}

QList<VaultRecord> ServiceVaultOperations::vaultRecords() const {
    return vaults_ ? vaults_->vaultRecords() : QList<VaultRecord>();
}

std::optional<VaultRecord> ServiceVaultOperations::currentRecord() const {
    return vaults_ ? vaults_->currentRecord() : std::nullopt;
}

const std::optional<VaultData>& ServiceVaultOperations::data() const {
    static const std::optional<VaultData> none;
    return vaults_ ? vaults_->data() : none;
}

bool ServiceVaultOperations::isVaultUnlocked(const QString& vaultId) const {
    return vaults_ && vaultUnlocked(*vaults_, vaultId);
}

bool ServiceVaultOperations::isVaultVisible(const QString& vaultId) const {
    return vaults_ && vaultVisible(*vaults_, vaultId);
}

QMap<QString, QString> ServiceVaultOperations::backgroundUnlockErrors() const {
    return vaults_ ? vaults_->backgroundUnlockErrors() : QMap<QString, QString>();
}

bool ServiceVaultOperations::isRecoveryEnabled() const { return vaults_ && recoveryEnabled(*vaults_); }

std::optional<SecureBytes> ServiceVaultOperations::masterKeyCopy() const {
    return vaults_ ? vaults_->masterKeyCopy() : std::nullopt;
}

VaultOperations::KeyMap ServiceVaultOperations::unlockedVaultKeys() const {
    return vaults_ ? vaults_->unlockedVaultKeys() : KeyMap();
}

bool ServiceVaultOperations::isOwnCloudSignedIn() const {
    return sync_ && sync_->activeProvider() == SyncProvider::tandrel && sync_->cloudClient().isSignedIn();
}

void ServiceVaultOperations::setVaultVisible(const QString& vaultId, bool visible) {
    showVault(service(), vaultId, visible);
}

void ServiceVaultOperations::updateSettings(const VaultSettings& settings) { service().updateSettings(settings); }

void ServiceVaultOperations::lockCurrentVault() { service().lockCurrentVault(); }

QCoro::Task<VaultRecord> ServiceVaultOperations::createVault(QString name, bool firm) {
    co_return co_await create(service(), std::move(name), firm, sync_.data());
}

QCoro::Task<void> ServiceVaultOperations::switchVault(VaultRecord record) {
    co_await switchTo(service(), std::move(record));
}

QCoro::Task<void> ServiceVaultOperations::renameVault(QString vaultId, QString name) {
    co_await rename(service(), std::move(vaultId), std::move(name));
}

QCoro::Task<void> ServiceVaultOperations::deleteVault(QString vaultId) {
    co_await remove(service(), std::move(vaultId));
}

QCoro::Task<void> ServiceVaultOperations::changeMasterPassword(QString currentPassword, QString newPassword) {
    co_await changePassword(service(), std::move(currentPassword), std::move(newPassword));
}

QCoro::Task<int> ServiceVaultOperations::resetPasswordWithRecoveryCode(QString code, QString newPassword) {
    co_return co_await resetWithCode(service(), std::move(code), std::move(newPassword));
}

QCoro::Task<void> ServiceVaultOperations::storeLegacyBiometricKeyIfEnabled(SecureBytes key) {
    // The vault core's own writer of the single-key entry comes with the master-password
    // operations; until then the per-vault map (written right after this) carries the key.
    key.clear();
    co_return;
}

}  // namespace lockmere

#include "app/shell/unlock/VaultServiceAccess.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultService.h"

#include <concepts>

namespace lockmere {

namespace {

// The first-run and recovery-slot operations come to the vault service after these screens;
// each is used as soon as the service offers it, and until then the screens report that it is
// not available yet.
template <typename S>
concept HasFirstVault = requires(S& s, QString text) {
    { s.createFirstVault(text) } -> std::same_as<QCoro::Task<void>>;
};

template <typename S>
concept HasRecoveryState = requires(const S& s) {
    { s.isRecoveryEnabled() } -> std::convertible_to<bool>;
};

template <typename S>
concept HasRecoveryEnable = requires(S& s, QString text, std::optional<QString> code) {
    { s.enableRecovery(text, code) } -> std::same_as<QCoro::Task<QString>>;
};

template <typename S>
concept HasRecoveryRegenerate = requires(S& s, QString text) {
    { s.regenerateRecoveryCode(text) } -> std::same_as<QCoro::Task<QString>>;
};

template <typename S>
concept HasRecoveryDisable = requires(S& s, QString text) {
    { s.disableRecovery(text) } -> std::same_as<QCoro::Task<void>>;
};

template <typename S>
QCoro::Task<void> createFirst(S& s, QString password) {
    if constexpr (HasFirstVault<S>)
        co_await s.createFirstVault(std::move(password));
    else
        throw VaultServiceException(VaultServiceAccess::notAvailableText());
}

template <typename S>
bool recoveryEnabled(const S& s) {
    if constexpr (HasRecoveryState<S>)
        return s.isRecoveryEnabled();
    else
        return false;
}

template <typename S>
QCoro::Task<QString> enable(S& s, QString password, std::optional<QString> code) {
    if constexpr (HasRecoveryEnable<S>) {
        QString inForce = co_await s.enableRecovery(std::move(password), std::move(code));
        co_return inForce;
    } else {
        throw VaultServiceException(VaultServiceAccess::notAvailableText());
    }
}

template <typename S>
QCoro::Task<QString> regenerate(S& s, QString password) {
    if constexpr (HasRecoveryRegenerate<S>) {
        QString code = co_await s.regenerateRecoveryCode(std::move(password));
        co_return code;
    } else {
        throw VaultServiceException(VaultServiceAccess::notAvailableText());
    }
}

template <typename S>
QCoro::Task<void> disable(S& s, QString password) {
    if constexpr (HasRecoveryDisable<S>)
        co_await s.disableRecovery(std::move(password));
    else
        throw VaultServiceException(VaultServiceAccess::notAvailableText());
}

}  // namespace

QString VaultServiceAccess::notAvailableText() {
    return QStringLiteral("Diese Funktion ist in dieser Version noch nicht verfügbar.");
}

VaultServiceAccess::VaultServiceAccess(VaultService* vaults, QObject* parent) : VaultAccess(parent), vaults_(vaults) {
    Q_ASSERT(vaults);
    connect(vaults, &VaultService::changed, this, &VaultAccess::changed);
}

VaultService& VaultServiceAccess::service() const {
    if (!vaults_)
        throw VaultServiceException(QStringLiteral("Tresor ist gesperrt."));
    return *vaults_;
}

VaultState VaultServiceAccess::state() const { return vaults_ ? vaults_->state() : VaultState::locked; }

bool VaultServiceAccess::isUnlockedWithData() const { return vaults_ && vaults_->isUnlockedWithData(); }

std::optional<QString> VaultServiceAccess::errorText() const { return vaults_ ? vaults_->errorText() : std::nullopt; }

std::optional<VaultRecord> VaultServiceAccess::currentRecord() const {
    return vaults_ ? vaults_->currentRecord() : std::nullopt;
}

bool VaultServiceAccess::isRecoveryEnabled() const { return vaults_ && recoveryEnabled(*vaults_); }

std::optional<SecureBytes> VaultServiceAccess::masterKeyCopy() const {
    return vaults_ ? vaults_->masterKeyCopy() : std::nullopt;
}

VaultAccess::KeyMap VaultServiceAccess::unlockedVaultKeys() const {
    return vaults_ ? vaults_->unlockedVaultKeys() : KeyMap();
}

QCoro::Task<void> VaultServiceAccess::createFirstVault(QString password) {
    QPointer<VaultService> vaults = vaults_;
    std::exception_ptr failure;
    try {
        co_await createFirst(service(), std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failed creation leaves the service in `error`, which the start gate would answer with an
    // unlock screen for a file that does not exist. Selecting the vault again gives
    // `uninitialized` when nothing was written (back to the wizard), `locked` when the file exists.
    if (vaults && vaults->state() != VaultState::unlocked)
        vaults->selectInitialVault();
    std::rethrow_exception(failure);
}

QCoro::Task<void> VaultServiceAccess::unlockWithPassword(QString password) {
    co_await service().unlockWithPassword(std::move(password));
}

QCoro::Task<void> VaultServiceAccess::unlockWithStoredKeys(KeyMap keys) {
    // The service copies the map before its first wait; this frame's copies wipe themselves.
    co_await service().unlockWithStoredKeys(keys);
}

QCoro::Task<void> VaultServiceAccess::openWithKey(SecureBytes key, std::optional<QString> memberUserId) {
    co_await service().openWithKey(key, std::move(memberUserId));
}

QCoro::Task<void> VaultServiceAccess::waitForBackgroundUnlock() {
    if (!vaults_)
        co_return;
    co_await vaults_->waitForBackgroundUnlock();
}

QCoro::Task<QString> VaultServiceAccess::enableRecovery(QString password, std::optional<QString> code) {
    QString inForce = co_await enable(service(), std::move(password), std::move(code));
    co_return inForce;
}

QCoro::Task<QString> VaultServiceAccess::regenerateRecoveryCode(QString password) {
    QString code = co_await regenerate(service(), std::move(password));
    co_return code;
}

QCoro::Task<void> VaultServiceAccess::disableRecovery(QString password) {
    co_await disable(service(), std::move(password));
}

}  // namespace lockmere

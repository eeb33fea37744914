/*
 * Declares the adapter that puts the vault service behind the VaultAccess interface. It keeps no
 * vault state of its own: each read asks the service at the moment of the call, so two reads
 * around a wait can differ.
 */
#pragma once

#include "app/shell/unlock/VaultAccess.h"

#include <QPointer>

namespace lockmere {

class VaultService;

// The access screens' view of the one vault service.
class VaultServiceAccess final : public VaultAccess {
    Q_OBJECT
public:
    // `vaults` must not be null here, but it may be destroyed before this object.
    explicit VaultServiceAccess(VaultService* vaults, QObject* parent = nullptr);

    VaultState state() const override;
    bool isUnlockedWithData() const override;
    std::optional<QString> errorText() const override;
    std::optional<VaultRecord> currentRecord() const override;
    bool isRecoveryEnabled() const override;
    QStringList vaultsWithoutRecovery() const override;
    std::optional<SecureBytes> masterKeyCopy() const override;
    KeyMap unlockedVaultKeys() const override;

    QCoro::Task<void> createFirstVault(QString password) override;
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> unlockWithPassword(QString password) override;
    QCoro::Task<void> unlockWithStoredKeys(KeyMap keys) override;
    QCoro::Task<void> openWithKey(SecureBytes key, std::optional<QString> memberUserId) override;
    QCoro::Task<void> waitForBackgroundUnlock() override;

    QCoro::Task<QString> enableRecovery(QString password, std::optional<QString> code) override;
    QCoro::Task<QString> regenerateRecoveryCode(QString password) override;
    QCoro::Task<void> disableRecovery(QString password) override;

private:
    // Fetch the reference anew for each operation; it is only good while the service lives.
    VaultService& service() const;

    // Not owned.
    QPointer<VaultService> vaults_;
};

}  // namespace lockmere

#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultSettings.h"
#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <map>
#include <optional>

namespace lockmere {

// What the settings tab, the vault manager and the password screens ask of the vault service
// (and, for company vaults, of the sync service), under the service's own operation names.
// The screens hold this view instead of the services so that they can be shown and checked
// against a scripted vault in tests. `changed()` follows the vault service's notifications.
//
// Key copies handed out belong to the caller, which zero-fills them after use.
class VaultOperations : public QObject {
    Q_OBJECT
public:
    using KeyMap = std::map<QString, SecureBytes>;  // vault id -> master key

    using QObject::QObject;

    // --- Reads ---
    virtual QList<VaultRecord> vaultRecords() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    // The current vault's decrypted payload; none while locked.
    virtual const VaultData* data() const = 0;
    virtual bool isVaultUnlocked(const QString& vaultId) const = 0;
    virtual bool isVaultVisible(const QString& vaultId) const = 0;
    // Vault id -> reason its background opening failed.
    virtual QMap<QString, QString> backgroundUnlockErrors() const = 0;
    virtual bool isRecoveryEnabled() const = 0;
    // Names of the device's vaults that have no recovery slot.
    virtual QStringList vaultsWithoutRecovery() const = 0;
    virtual std::optional<SecureBytes> masterKeyCopy() const = 0;
    virtual KeyMap unlockedVaultKeys() const = 0;
    // The sync service's active provider is the own cloud and its client is signed in
    // (connected and holding an access token): the condition for company vaults.
    virtual bool isOwnCloudSignedIn() const = 0;

    // --- Changes ---
    virtual void setVaultVisible(const QString& vaultId, bool visible) = 0;
    // Saves the settings inside the current vault (not awaited by callers).
    virtual void updateSettings(const VaultSettings& settings) = 0;
    virtual void lockCurrentVault() = 0;
    virtual QCoro::Task<VaultRecord> createVault(QString name, bool firm) = 0;
    virtual QCoro::Task<void> switchVault(VaultRecord record) = 0;
    virtual QCoro::Task<void> renameVault(QString vaultId, QString name) = 0;
    virtual QCoro::Task<void> deleteVault(QString vaultId) = 0;
    virtual QCoro::Task<void> changeMasterPassword(QString currentPassword, QString newPassword) = 0;
    // Number of vaults whose master password was reset.
    virtual QCoro::Task<int> resetPasswordWithRecoveryCode(QString code, QString newPassword) = 0;
    // Writes the single-key biometric entry when biometric unlock is enabled.
    virtual QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key) = 0;

signals:
    void changed();
};

}  // namespace lockmere

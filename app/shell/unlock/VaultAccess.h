#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/VaultState.h"
#include "app/core/storage/VaultRecord.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <map>
#include <optional>

namespace lockmere {

// What the setup wizard, the unlock screen and the recovery settings ask of the vault service,
// under the service's own operation names. The screens hold this view so that they can be
// driven by a scripted vault in tests. `changed()` follows the service's notifications.
//
// Key copies handed out belong to the caller, which zero-fills them after use.
class VaultAccess : public QObject {
    Q_OBJECT
public:
    using KeyMap = std::map<QString, SecureBytes>;  // vault id -> master key

    using QObject::QObject;

    // --- Reads ---
    virtual VaultState state() const = 0;
    virtual bool isUnlockedWithData() const = 0;
    virtual std::optional<QString> errorText() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    virtual bool isRecoveryEnabled() const = 0;
    // Names of the device's vaults that have no recovery slot.
    virtual QStringList vaultsWithoutRecovery() const = 0;
    virtual std::optional<SecureBytes> masterKeyCopy() const = 0;
    // Copies of the master keys of the current vault and of every vault unlocked in the background.
    virtual KeyMap unlockedVaultKeys() const = 0;

    // --- First run ---
    // Creates the first vault with `password` and leaves it unlocked. A failure leaves no vault
    // behind: the service is `uninitialized` again, so the start gate keeps the setup wizard.
    virtual QCoro::Task<void> createFirstVault(QString password) = 0;

    // --- Start ---
    // Reloads the registry and selects the vault to open (after a restore wrote new files).
    virtual QCoro::Task<void> initialize() = 0;

    // --- Unlock ---
    virtual QCoro::Task<void> unlockWithPassword(QString password) = 0;
    virtual QCoro::Task<void> unlockWithStoredKeys(KeyMap keys) = 0;
    virtual QCoro::Task<void> openWithKey(SecureBytes key, std::optional<QString> memberUserId) = 0;
    // Ends when the background unlock of the other vaults (started by an unlock) has ended.
    virtual QCoro::Task<void> waitForBackgroundUnlock() = 0;

    // --- Recovery code ---
    // Writes recovery slots for `code` (a new code when none or an invalid one is given) into
    // every vault the password opens; returns the code in force.
    virtual QCoro::Task<QString> enableRecovery(QString password, std::optional<QString> code) = 0;
    virtual QCoro::Task<QString> regenerateRecoveryCode(QString password) = 0;
    virtual QCoro::Task<void> disableRecovery(QString password) = 0;

signals:
    void changed();
};

}  // namespace lockmere

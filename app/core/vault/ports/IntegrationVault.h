#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/core/model/VaultState.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/VaultKeyMap.h"
#include "app/core/vault/ports/VaultPort.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// What import, export, autofill and the browser bridge read of the vault core and do to it: add
// imported entries to the current vault, unlock and lock.
class IntegrationVault : public VaultPort {
public:
    virtual VaultState state() const = 0;
    virtual bool isUnlockedWithData() const = 0;
    // The entries of every shown, unlocked vault, vault after vault in selection order.
    virtual QList<VaultEntryRef> visibleEntries() const = 0;

    // The current vault's payload while it is open, else null.
    virtual const VaultData* data() const = 0;
    virtual std::optional<QString> currentVaultFileJson() const = 0;
    // Where the current vault lives, known while it is locked too.
    virtual const std::optional<QString>& path() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    virtual QList<VaultRecord> vaultRecords() const = 0;
    virtual QCoro::Task<int> addEntries(QList<VaultEntry> entries) = 0;

    // See `VaultService` for each of these.
    virtual QCoro::Task<void> unlockWithPassword(QString password) = 0;
    virtual QCoro::Task<void> openWithKey(const SecureBytes& key, std::optional<QString> memberUserId) = 0;
    virtual QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) = 0;
    virtual void lockAll() = 0;
};

}  // namespace lockmere

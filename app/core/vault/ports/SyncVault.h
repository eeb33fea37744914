#pragma once

#include "app/core/model/SyncBase.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/MergedVault.h"
#include "app/core/vault/MutationQueue.h"
#include "app/core/vault/VaultSessions.h"
#include "app/core/vault/ports/VaultPort.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace lockmere {

// What sync reads of the vault core and does to it: the open vaults' files and sync state, the
// registry, and downloads written into the open vaults.
class SyncVault : public VaultPort {
public:
    virtual bool isUnlockedWithData() const = 0;
    virtual const VaultFile* file() const = 0;
    virtual std::optional<QString> currentVaultFileJson() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    virtual const QList<VaultRecord>& records() const = 0;
    // The vaults unlocked beside the current one (never the current one itself).
    virtual const VaultSessions& sessions() const = 0;
    virtual QCoro::Task<void> reloadRegistry() = 0;

    // See `VaultService` for each of these.
    virtual std::optional<SyncBase> syncStateOf(const QString& vaultId) const = 0;
    virtual MergedVault mergeRemoteInto(const QString& vaultId, const QString& fileJson,
                                        const std::optional<SyncBase>& base) = 0;
    virtual void applyRemoteToCurrent(const QString& fileJson) = 0;
    virtual void applyRemoteToSession(const QString& vaultId, const QString& fileJson) = 0;
    virtual QCoro::Task<void> removeRevokedVault(QString vaultId) = 0;
    virtual QCoro::Task<QString> setVaultAside(QString vaultId) = 0;

    // The queue every change of the vaults goes through, one after the other.
    virtual MutationQueue& mutations() = 0;
    template <typename T>
    QCoro::Task<T> mutationQueue(std::function<QCoro::Task<T>()> operation) {
        return mutations().run<T>(std::move(operation));
    }
};

}  // namespace lockmere

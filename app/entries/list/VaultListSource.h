#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/storage/VaultRecord.h"
#include "app/entries/list/VaultListInputs.h"

#include <QObject>

#include <qcorotask.h>

namespace lockmere {

// What the vault list needs of the vault service: its inputs, read at every change
// notification, and the operations its chips and rows start. VaultServiceListSource is the
// one used in the program.
class VaultListSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual VaultListInputs inputs() const = 0;
    // Shows or hides a vault in the combined list (notifies).
    virtual void setVaultVisible(const QString& vaultId, bool visible) = 0;
    // Makes another vault the current one.
    virtual QCoro::Task<void> switchVault(VaultRecord record) = 0;
    // The queued entry operations of the current vault.
    virtual QCoro::Task<void> updateEntry(VaultEntry entry) = 0;
    virtual QCoro::Task<void> deleteEntry(QString entryId) = 0;

signals:
    void changed();
};

}  // namespace lockmere

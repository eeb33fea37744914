#pragma once

#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// What the entry detail and edit screens and the category dialog need of the vault service.
// VaultServiceEntrySource is the one used in the program; tests use an in-memory one. Every
// change a screen can see ends with `changed()`.
class EntrySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The current vault's payload while it is unlocked with data, else null.
    virtual const VaultData* data() const = 0;
    // Identifies the current vault (its registry id), or none when no vault is current.
    virtual std::optional<QString> currentVaultId() const = 0;

    // The queued entry operations of the current vault (they fail while it is locked).
    virtual QCoro::Task<VaultEntry> addEntry(VaultEntry entry) = 0;
    virtual QCoro::Task<void> updateEntry(VaultEntry entry) = 0;
    virtual QCoro::Task<void> deleteEntry(QString entryId) = 0;
    // Appends `entry` to the vault `vaultId` only: when that vault is not the current one when
    // the operation's turn comes, nothing is added and the operation fails.
    virtual QCoro::Task<void> restoreEntry(QString vaultId, VaultEntry entry) = 0;

    // Replaces the current vault's category list, queued like the entry changes, then saves and
    // notifies; fails while it is locked. A failed save leaves the list changed in memory.
    virtual QCoro::Task<void> saveCategories(QStringList categories) = 0;

    // Restarts the auto-lock timer while unlocked.
    virtual void onUserActivity() = 0;

    // Helpers over data().
    std::optional<VaultEntry> findEntry(const QString& id) const;
    // The current vault's clipboard delay, 30 s when no vault data is loaded.
    int clipboardClearSeconds() const;

signals:
    void changed();
};

}  // namespace lockmere

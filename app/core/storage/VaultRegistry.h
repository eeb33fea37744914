#pragma once

#include "app/core/async/AsyncMutex.h"
#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// The registry `vaults.json` in the vault folder: the list of vaults in display order.
// Every read-modify-write runs under one process-wide lock; the plain load does not take it
// (it sees the old or the new file, since every write replaces the file by a rename).
class VaultRegistry {
public:
    static constexpr int kMaxVaults = 10;
    static constexpr int kMaxNameLength = 50;

    // The records in file order, without the rows of vaults set aside. A missing, unreadable or
    // malformed registry counts as missing: a lone `default.lockmere` is then adopted as record
    // "default"/"Standard" (and the registry written with it); otherwise the list is empty and
    // nothing is written.
    static QCoro::Task<QList<VaultRecord>> load();
    // Writes the list as it is; the rows of vaults set aside stay.
    static QCoro::Task<void> save(QList<VaultRecord> records);
    // Sets a vault aside: its file and `.backup` move into the owner-only folder of removed
    // vaults (`removedVaultsFolder`, under a new name when one is there already) and its row is
    // kept, marked as removed. Nothing is deleted. A removed default passes the default to the
    // first remaining record. Returns the vault file's new path (empty when it had no file).
    static QCoro::Task<QString> setAside(QString id);
    // `<vault folder>/removed-vaults`.
    static QString removedVaultsFolder();
    // Appends a new vault record (no vault file is made here). LocalStorageException
    // "Maximal 10 Tresore erlaubt." or "Tresor-Name muss 1-50 Zeichen lang sein.".
    static QCoro::Task<VaultRecord> add(QString name);
    // Replaces the record with the same id; "Tresor nicht gefunden." when there is none.
    static QCoro::Task<void> update(VaultRecord record);
    static QCoro::Task<void> rename(QString id, QString newName);
    // Removes the record and deletes the vault's files; the last vault cannot be removed
    // ("Der letzte Tresor kann nicht gelöscht werden."). A removed default passes the default
    // to the first remaining record.
    static QCoro::Task<void> remove(QString id);

    // The registry lock, for callers that must keep a read-modify-write of their own atomic.
    static AsyncMutex& lock();
};

// Writes `{"vaults":[...]}` through `vaults.json.tmp`; rows of vaults set aside that the file
// holds and `records` lacks are kept. A `vaults.json` that cannot be read as a
// registry is first kept aside as `vaults.json.unreadable-<ms>` (and logged) rather than
// replaced. I/O errors reach the caller as std::runtime_error.
QCoro::Task<void> writeRegistryFile(QString folder, QList<VaultRecord> records);

}  // namespace lockmere

#include "app/sync/BackgroundSyncItem.h"

#include "app/core/vault/ports/SyncVault.h"

namespace lockmere {

QList<BackgroundSyncItem> backgroundSyncItems(const SyncVault& vaults) {
    QList<BackgroundSyncItem> items;
    const std::optional<VaultRecord> current = vaults.currentRecord();
    for (const auto& [id, session] : vaults.sessions()) {
        if (current && current->id == id)
            continue;
        std::optional<VaultRecord> record;
        for (const VaultRecord& row : vaults.records()) {
            if (row.id == id)
                record = row;
        }
        items.append(BackgroundSyncItem{record, session.file.serialize(), session.file.sync, id});
    }
    return items;
}

}  // namespace lockmere

/*
 * Collects what the sync service needs for each open session except the current vault's. Registry
 * rows supply the record, while the session supplies the file text and sync block.
 */
#include "app/sync/BackgroundSyncItem.h"

#include "app/core/vault/SessionPayload.h"
#include "app/core/vault/ports/SyncVault.h"

namespace lockmere {

QList<BackgroundSyncItem> backgroundSyncItems(const SyncVault& vaults) {
    QList<BackgroundSyncItem> items;
    const std::optional<VaultRecord> current = vaults.currentRecord();
    for (const auto& [id, session] : vaults.sessions()) {
        if (current && current->id == id)
            continue;
        // Stays empty when no row matches; the item is still added, identified by its vaultId.
        std::optional<VaultRecord> record;
        for (const VaultRecord& row : vaults.records()) {
            if (row.id == id)
                record = row;
        }
        // A file another program changed meanwhile waits for the next save, which merges it.
        if (std::optional<QString> text = sessionFileText(session))
            items.append(BackgroundSyncItem{record, std::move(*text), session.file.sync, id});
    }
    return items;
}

}  // namespace lockmere

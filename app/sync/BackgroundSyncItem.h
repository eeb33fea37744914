#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

class SyncVault;

// One vault unlocked in the background, as the sync service reads it.
struct BackgroundSyncItem {
    std::optional<VaultRecord> record;  // none when the registry has no row for the vault
    QString fileJson;                   // `VaultFile::serialize` of the session's file
    SyncMeta sync;                      // the session file's sync block
    QString vaultId;
};

// The vaults unlocked beside the current one, in the order they were added (never the current one).
QList<BackgroundSyncItem> backgroundSyncItems(const SyncVault& vaults);

}  // namespace lockmere

/*
 * Finds the vaults that lack a recovery slot by reading each record's file from disk.
 */
#include "app/shell/vaults/RecoveryCoverage.h"

#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"

namespace lockmere {

QStringList vaultsWithoutRecovery(const QList<VaultRecord>& records) {
    QStringList names;
    for (const VaultRecord& record : records) {
        std::optional<VaultFile> file;
        try {
            file = readVaultFile(vaultFilePath(record.id));
        } catch (const std::exception&) {
            file.reset();
        }
        // A file that could not be read counts as lacking a slot, so its vault is named.
        if (!file || !file->hasRecoverySlot())
            names.append(record.name);
    }
    return names;
}

}  // namespace lockmere

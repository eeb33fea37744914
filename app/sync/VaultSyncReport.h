#pragma once

#include "app/sync/SyncResult.h"

#include <QString>

#include <optional>

namespace lockmere {

// What one run did to one vault: the sync's result and, after a download, whether the copy was
// taken in. The manual sync shows one line per vault from it, and the status card stays green
// only while no vault failed or was skipped.
struct VaultSyncReport {
    enum class Applied { notNeeded, applied, changedMeanwhile, failed };

    QString vaultId;
    QString vaultName;
    SyncResult result = SyncResult::noChange();
    Applied applied = Applied::notNeeded;
    // Not synced at all: a shared vault while its provider is not the own cloud.
    bool skipped = false;
    // What the user is told in place of the result's text (a vault removed from this device).
    std::optional<QString> told;

    // The vault is in step (or was removed because its access was withdrawn, which the text says).
    bool ok() const;
    // The German text of what happened to this vault.
    QString text() const;
    // "„<name>“: <text>", for a list of several vaults.
    QString line() const;
};

}  // namespace lockmere

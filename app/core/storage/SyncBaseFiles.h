#pragma once

#include "app/core/model/SyncBase.h"

#include <QString>

#include <optional>

namespace lockmere {

// This device's state of each vault at its last successful sync (`SyncBase`): one file per vault
// in `.sync-state` inside the vault folder (the folder 0700, each file 0600). The state holds ids,
// times and the payload checksum only.
class SyncBaseFiles {
public:
    // The kept state of `vaultId`; none when there is none, it cannot be read or it belongs to
    // another remote (a state that cannot be read only costs a merge that deletes nothing).
    static std::optional<SyncBase> load(const QString& vaultId, const QString& remote);
    // Replaces the kept state; failures are logged only (the next sync then merges without it).
    static void save(const QString& vaultId, const SyncBase& base);
    static void remove(const QString& vaultId);

    // `<vault folder>/.sync-state`.
    static QString folder();
};

}  // namespace lockmere

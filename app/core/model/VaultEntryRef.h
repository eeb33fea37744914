#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>

namespace lockmere {

// An entry together with the vault that holds it (combined list of several vaults).
struct VaultEntryRef {
    VaultEntry entry;
    QString vaultId;
    QString vaultName;
    bool isFirmVault = false;

    // Entries compare by VaultEntry's shallow equality.
    bool operator==(const VaultEntryRef&) const = default;
};

}  // namespace lockmere

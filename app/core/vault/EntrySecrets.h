#pragma once

#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntryRef.h"

#include <QList>

namespace lockmere {

// Overwrites the secret texts of every entry (passwords, notes, custom field values, one-time
// password secrets) before a locked vault's data is freed. A text still shared with another
// holder (a screen that shows it) is only let go here; that holder's copy stays its own.
void wipeEntrySecrets(VaultData& data) noexcept;

// The same for a list of entries that is being let go. A list whose storage is still shared
// (a snapshot of another holder's list) is only let go: detaching would copy every entry just
// to drop the copies. Whichever holder lets go last (its list and texts are its own by then)
// overwrites the texts, so every holder of entry copies lets them go through here: a holder
// that simply drops its copies after the vault service has wiped its own frees the secrets
// unwiped.
void wipeEntrySecrets(QList<VaultEntry>& entries) noexcept;
void wipeEntrySecrets(QList<VaultEntryRef>& entries) noexcept;

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultData.h"

namespace lockmere {

// Overwrites the secret texts of every entry (passwords, notes, custom field values, one-time
// password secrets) before a locked vault's data is freed. A text still shared with another
// holder (a screen that shows it) is only let go here; that holder's copy stays its own.
void wipeEntrySecrets(VaultData& data) noexcept;

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>

namespace lockmere {

// "otpauth://totp/<label>?secret=...&algorithm=...&digits=...&period=..." of an entry's OTP
// settings (no issuer); the empty text for an entry without them. The label is the title, or
// "Lockmere" when the title is empty.
QString buildOtpauthUri(const VaultEntry& entry);

}  // namespace lockmere

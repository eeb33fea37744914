#pragma once

#include "app/core/model/TotpConfig.h"
#include "app/core/model/VaultEntry.h"
#include "app/integration/import/kdbx/KdbxDatabase.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// KeePass group tree → new vault entries, depth first: a group's entries before its subgroups.
// The category of an entry is the path of non-empty group names from the root, joined by " / ".
QList<VaultEntry> _collectKdbxEntries(const KdbxGroup& root);

// One KeePass entry → vault entry; none when it has no title, no user name and no password.
std::optional<VaultEntry> _mapKdbxEntry(const KdbxEntry& entry, const std::optional<QString>& category);

// "otp"/"TOTP Seed" value → settings: an "otpauth://totp/" URI with a secret, or a bare Base32
// secret (blanks removed, upper-cased). None otherwise.
std::optional<TotpConfig> parseKdbxOtp(const QString& text);

}  // namespace lockmere

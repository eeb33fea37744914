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
// secret (blanks and hyphens removed, upper-cased). None otherwise.
std::optional<TotpConfig> parseKdbxOtp(const QString& text);

inline constexpr qint64 kMaxTotpSettingsPeriod = 86'400;
inline constexpr qint64 kMaxTotpSettingsDigits = 10;

// Period and digits from KeePass's legacy "TOTP Settings" field ("60;8": seconds, then digits;
// more parts after these are ignored). A part that is no number in range keeps its value.
void _applyKdbxTotpSettings(TotpConfig& config, const QString& settings);

}  // namespace lockmere

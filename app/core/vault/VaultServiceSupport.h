#pragma once

// Small helpers and texts shared by the vault service's source files.

#include "app/core/model/VaultFile.h"

#include <QString>

namespace lockmere::vault_support {

// Whether the file has member key slots (a shared or company vault).
inline bool hasMembers(const VaultFile& file) { return file.members && !file.members->isEmpty(); }

inline QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace lockmere::vault_support

#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>

#include <optional>

namespace lockmere {

// Whole days since the entry's password was set (`passwordChangedAt`, else `createdAt`),
// truncated toward zero; negative for a time in the future.
qint64 passwordAgeDays(const VaultEntry& entry, qint64 nowMs);

// The password-age warning: none below 90 days, orange from 90, red from 180.
struct PasswordAgeWarning {
    enum class Level { old, outdated };
    Level level;
    QString text;
};
std::optional<PasswordAgeWarning> passwordAgeWarning(qint64 days);

}  // namespace lockmere

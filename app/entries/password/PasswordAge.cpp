/*
 * Turns an entry's timestamps into an age in whole days, and that age into a warning with a level
 * and a German text.
 */
#include "app/entries/password/PasswordAge.h"

namespace lockmere {

qint64 passwordAgeDays(const VaultEntry& entry, qint64 nowMs) {
    constexpr qint64 kDayMs = 86'400'000;
    // Part days are dropped: 89 days and 23 hours count as 89, which gives no warning yet.
    return (nowMs - entry.passwordChangedAt.value_or(entry.createdAt)) / kDayMs;
}

std::optional<PasswordAgeWarning> passwordAgeWarning(qint64 days) {
    // The higher limit is tested first, since 200 days would also pass the test for 90.
    if (days >= 180)
        return PasswordAgeWarning{PasswordAgeWarning::Level::outdated,
                                  QStringLiteral("Passwort veraltet (%1 Tage) \u2013 jetzt aendern").arg(days)};
    if (days >= 90)
        return PasswordAgeWarning{PasswordAgeWarning::Level::old, QStringLiteral("Passwort ist %1 Tage alt").arg(days)};
    return std::nullopt;
}

}  // namespace lockmere

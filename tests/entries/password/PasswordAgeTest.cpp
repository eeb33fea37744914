// Password age and its warning.

#include "app/entries/password/PasswordAge.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Milliseconds in one day, the unit in which the table states its ages.
constexpr qint64 kDay = 86'400'000;
constexpr qint64 kNow = 1'700'000'000'000;

TEST(PasswordAge, ThresholdsAndTheCreatedAtFallback) {
    struct Case {
        qint64 ageMs;
        bool viaCreatedAt;
        qint64 days;
        const char* text;  // nullptr: no warning
    };
    // The first row is 1 ms short of 90 days and must count as 89, so part days are dropped. 90
    // and 180 are the first days of the two warnings.
    const Case cases[] = {
        {89 * kDay + kDay - 1, false, 89, nullptr},
        {90 * kDay, false, 90, "Passwort ist 90 Tage alt"},
        {179 * kDay, true, 179, "Passwort ist 179 Tage alt"},
        {180 * kDay, false, 180, "Passwort veraltet (180 Tage) \u2013 jetzt aendern"},
        {200 * kDay, true, 200, "Passwort veraltet (200 Tage) \u2013 jetzt aendern"},
        {-3 * kDay, false, -3, nullptr},
    };
    for (const Case& c : cases) {
        // The creation date lies 1000 days back, so a row that sets passwordChangedAt would report
        // 1000 if the creation date were used by mistake.
        VaultEntry entry = VaultEntry::create({.title = QStringLiteral("x"), .createdAt = kNow - 1000 * kDay});
        if (c.viaCreatedAt)
            entry.createdAt = kNow - c.ageMs;
        else
            entry.passwordChangedAt = kNow - c.ageMs;
        const qint64 days = passwordAgeDays(entry, kNow);
        EXPECT_EQ(days, c.days);
        const auto warning = passwordAgeWarning(days);
        // A missing warning is compared as an empty string, so the row fails instead of reading an
        // empty optional.
        if (c.text)
            EXPECT_EQ(warning ? warning->text : QString(), QString::fromUtf8(c.text));
        else
            EXPECT_FALSE(warning.has_value()) << c.days;
    }
    EXPECT_EQ(passwordAgeWarning(90)->level, PasswordAgeWarning::Level::old);
    EXPECT_EQ(passwordAgeWarning(180)->level, PasswordAgeWarning::Level::outdated);
}

}  // namespace
}  // namespace lockmere

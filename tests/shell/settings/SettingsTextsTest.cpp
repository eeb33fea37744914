/*
 * Pins the exact German wording of the settings rows and option sheets by calling the text
 * functions directly, without building any widget.
 */
#include "app/shell/settings/SettingsTexts.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(SettingsTexts, RowsKeepThePluralSheetsUseTheSingular) {
    // The row text has a fixed plural, so even one minute reads "Minuten"; only the option text
    // switches to the singular.
    EXPECT_EQ(autoLockSubtitle(1), QStringLiteral("Nach 1 Minuten Inaktivität"));
    EXPECT_EQ(autoLockOptionText(1), QStringLiteral("1 Minute"));
    EXPECT_EQ(autoLockSubtitle(5), QStringLiteral("Nach 5 Minuten Inaktivität"));
    EXPECT_EQ(autoLockOptionText(60), QStringLiteral("60 Minuten"));
    EXPECT_EQ(clipboardSubtitle(30), QStringLiteral("Nach 30 Sekunden"));
    EXPECT_EQ(clipboardOptionText(120), QStringLiteral("120 Sekunden"));
    // Lists compare element by element, so the order in which the sheets offer the values is fixed
    // here too.
    EXPECT_EQ(autoLockMinuteOptions(), (QList<int>{1, 2, 5, 10, 15, 30, 60}));
    EXPECT_EQ(clipboardSecondOptions(), (QList<int>{10, 15, 20, 30, 45, 60, 90, 120}));
}

TEST(SettingsTexts, VaultCountPlurals) {
    // Only a count of exactly one takes the singular; zero reads like three.
    EXPECT_EQ(vaultCountText(0), QStringLiteral("0 Tresore vorhanden"));
    EXPECT_EQ(vaultCountText(1), QStringLiteral("1 Tresor vorhanden"));
    EXPECT_EQ(vaultCountText(3), QStringLiteral("3 Tresore vorhanden"));
}

TEST(SettingsTexts, SharingRow) {
    VaultRecord record;
    record.id = QStringLiteral("a1");
    record.name = QStringLiteral("Familie");
    // Having no record at all counts as not shared.
    EXPECT_FALSE(sharingRowText(std::nullopt).shared);
    EXPECT_EQ(sharingRowText(record).subtitle, QStringLiteral("Tresor mit anderen teilen"));

    record.isShared = true;
    struct Case {
        std::optional<QString> role;
        QString subtitle;
    };
    // Only the exact lower-case "owner" gives "Besitzer". "Owner" and a missing role both read
    // "Mitglied", so an unclear role never shows as ownership.
    const Case cases[] = {
        {QStringLiteral("owner"), QStringLiteral("Geteilter Tresor • Besitzer")},
        {QStringLiteral("editor"), QStringLiteral("Geteilter Tresor • Mitglied")},
        {QStringLiteral("viewer"), QStringLiteral("Geteilter Tresor • Mitglied")},
        {QStringLiteral("Owner"), QStringLiteral("Geteilter Tresor • Mitglied")},
        {std::nullopt, QStringLiteral("Geteilter Tresor • Mitglied")},
    };
    for (const Case& c : cases) {
        record.role = c.role;
        const SharingRowText row = sharingRowText(record);
        EXPECT_TRUE(row.shared);
        EXPECT_EQ(row.subtitle, c.subtitle) << c.role.value_or(QStringLiteral("<none>")).toStdString();
    }
}

}  // namespace
}  // namespace lockmere

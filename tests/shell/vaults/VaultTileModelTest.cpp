/*
 * Checks the rules behind a vault tile without any widgets. VaultTileState::of gathers a record,
 * its flags, the number of vaults and a possible error into one state, and the functions for
 * status, menu and subtitle work from that state alone. The tables pair states with the expected
 * texts and menu keys, and the last test covers the messages around creating and deleting.
 */
#include "app/shell/vaults/VaultTileModel.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

enum class Kind { personal, shared, firm };

// Passes unlocked for two arguments in a row, so the table does not vary them separately, and
// passes no error. A company vault is marked as shared too.
VaultTileState tile(bool current, bool unlocked, Kind kind, int count) {
    VaultRecord record;
    record.id = QStringLiteral("v");
    record.name = QStringLiteral("V");
    record.isShared = kind != Kind::personal;
    record.isFirmVault = kind == Kind::firm;
    return VaultTileState::of(record, current, unlocked, unlocked, count, std::nullopt);
}

TEST(VaultTileModel, StatusAndMenuTable) {
    const QString R = QStringLiteral("rename"), S = QStringLiteral("share"), D = QStringLiteral("delete");
    struct Case {
        bool current;
        bool unlocked;
        Kind kind;
        int count;
        QString status;
        QStringList menu;
    };
    // Being current outranks the lock state: the second row is locked and still reads "Aktiv".
    // Otherwise the word follows the lock state, and " • Geteilt" is added for shared and company
    // vaults. A locked company vault among three thus gives "Gesperrt • Geteilt" with renaming
    // only.
    const Case cases[] = {
        // The only vault: no delete, whatever its state.
        {true, true, Kind::personal, 1, QStringLiteral("Aktiv"), {R, S}},
        {true, false, Kind::personal, 1, QStringLiteral("Aktiv"), {R, S}},
        {true, true, Kind::shared, 1, QStringLiteral("Aktiv • Geteilt"), {R, S}},
        {true, true, Kind::firm, 1, QStringLiteral("Aktiv • Geteilt"), {R, S}},
        // Two vaults: the current one is never deletable, the other one unless it is a company vault.
        {true, true, Kind::personal, 2, QStringLiteral("Aktiv"), {R, S}},
        {false, true, Kind::personal, 2, QStringLiteral("Entsperrt"), {R, D}},
        {false, false, Kind::personal, 2, QStringLiteral("Gesperrt"), {R, D}},
        {false, true, Kind::shared, 2, QStringLiteral("Entsperrt • Geteilt"), {R, D}},
        {false, false, Kind::shared, 3, QStringLiteral("Gesperrt • Geteilt"), {R, D}},
        {false, true, Kind::firm, 2, QStringLiteral("Entsperrt • Geteilt"), {R}},
        {false, false, Kind::firm, 3, QStringLiteral("Gesperrt • Geteilt"), {R}},
        // A record that is not current while it is the only one (a registry being reloaded).
        {false, false, Kind::personal, 1, QStringLiteral("Gesperrt"), {R}},
    };
    for (const Case& c : cases) {
        const VaultTileState state = tile(c.current, c.unlocked, c.kind, c.count);
        // Names the row in a failure message, since every row fails at the same source line.
        const std::string where = "current=" + std::to_string(c.current) + " unlocked=" + std::to_string(c.unlocked) +
                                  " kind=" + std::to_string(int(c.kind)) + " count=" + std::to_string(c.count);
        EXPECT_EQ(vaultTileStatusText(state), c.status) << where;
        // The loop compares keys and their order only; the labels are checked once after it.
        QStringList keys;
        for (const VaultTileMenuItem& item : vaultTileMenuItems(state))
            keys << item.key;
        EXPECT_EQ(keys, c.menu) << where;
    }
    EXPECT_EQ(vaultTileMenuItems(tile(false, false, Kind::personal, 2)),
              (QList<VaultTileMenuItem>{{R, QStringLiteral("Umbenennen")}, {D, QStringLiteral("Löschen")}}));
    // Index 1 is valid because the table has already shown two entries, rename and share, for this
    // state.
    EXPECT_EQ(vaultTileMenuItems(tile(true, true, Kind::personal, 2))[1].label, QStringLiteral("Teilen"));
}

TEST(VaultTileModel, BackgroundErrorOnlyForLockedOtherVaults) {
    VaultRecord record;
    record.id = QStringLiteral("b");
    const QString error = QStringLiteral("Falsches Passwort");
    // Locked and not current is the one combination here that shows the error, on a second line
    // under the status.
    const auto locked = VaultTileState::of(record, false, false, false, 2, error);
    EXPECT_TRUE(vaultTileShowsError(locked));
    EXPECT_EQ(vaultTileSubtitle(locked), QStringLiteral("Gesperrt\nFalsches Passwort"));

    // The same error on the current vault stays hidden, even though the vault is not unlocked.
    const auto current = VaultTileState::of(record, true, false, true, 2, error);
    EXPECT_FALSE(vaultTileShowsError(current));
    EXPECT_EQ(vaultTileSubtitle(current), QStringLiteral("Aktiv"));

    // Unlocking hides the error as well, so an old failure does not linger on a vault that has
    // since been opened.
    const auto unlocked = VaultTileState::of(record, false, true, true, 2, error);
    EXPECT_EQ(vaultTileSubtitle(unlocked), QStringLiteral("Entsperrt"));
}

TEST(VaultTileModel, FlowTexts) {
    // The flag only changes the opening word, "Tresor" or "Firmen-Tresor"; the name goes in as it
    // is.
    EXPECT_EQ(vaultCreatedMessage(QStringLiteral("Büro"), false), QStringLiteral("Tresor \"Büro\" erstellt"));
    EXPECT_EQ(vaultCreatedMessage(QStringLiteral("Büro"), true), QStringLiteral("Firmen-Tresor \"Büro\" erstellt"));
    EXPECT_EQ(vaultDeletedMessage(QStringLiteral("Alt")), QStringLiteral("Tresor \"Alt\" gelöscht"));
    // The blank line between question and warning is part of the expected text.
    EXPECT_EQ(deleteVaultQuestion(QStringLiteral("Alt")),
              QStringLiteral("Tresor \"Alt\" unwiderruflich löschen?\n\nAlle Einträge gehen verloren."));
}

}  // namespace
}  // namespace lockmere

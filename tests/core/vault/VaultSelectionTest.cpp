#include "app/core/vault/VaultSelection.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

VaultRecord row(const QString& id, const QString& name) {
    VaultRecord record;
    record.id = id;
    record.name = name;
    return record;
}

}  // namespace

// One copy of each row: what the rows say about the current vault is what the selection says.
TEST(VaultSelection, TheCurrentVaultIsReadFromTheRows) {
    VaultSelection selection;
    selection.setRecords({row("a", "A"), row("b", "B")});
    selection.select(row("a", "older copy"));
    EXPECT_EQ(selection.current()->name, "A");  // the rows win over a copy handed in

    selection.update(row("a", "Privat"));
    EXPECT_EQ(selection.currentRecord()->name, "Privat");
    EXPECT_EQ(selection.records().first().name, "Privat");

    selection.setRecords({row("b", "B"), row("a", "Geladen")});
    EXPECT_EQ(selection.currentRecord()->name, "Geladen");
    EXPECT_TRUE(selection.isCurrent("a"));
    EXPECT_FALSE(selection.isCurrent("b"));
}

// A current vault without a row (before its row is written, or after it went away) keeps the row
// it had, until the registry lists it again or another vault is selected.
TEST(VaultSelection, AnUnlistedCurrentVaultKeepsItsRow) {
    VaultSelection selection;
    selection.select(row("default", "Standard"));
    EXPECT_EQ(selection.currentRecord()->name, "Standard");
    selection.update(row("default", "Umbenannt"));
    EXPECT_EQ(selection.currentRecord()->name, "Umbenannt");

    selection.setRecords({row("default", "Registriert")});
    EXPECT_EQ(selection.currentRecord()->name, "Registriert");
    selection.setRecords({row("b", "B")});
    EXPECT_EQ(selection.currentRecord()->name, "Registriert");
    EXPECT_EQ(selection.find("default"), std::nullopt);

    selection.select(std::nullopt);
    EXPECT_EQ(selection.current(), nullptr);
    EXPECT_TRUE(selection.visibleVaultIds().isEmpty());
}

TEST(VaultSelection, ShownVaultsNeverEndEmptyWhileOneIsCurrent) {
    VaultSelection selection;
    selection.setRecords({row("a", "A"), row("b", "B")});
    selection.select(row("a", "A"));
    EXPECT_EQ(selection.visibleVaultIds(), QStringList{"a"});
    selection.setVisible("b", true);
    selection.setVisible("b", true);
    EXPECT_EQ(selection.visibleVaultIds(), QStringList({"a", "b"}));
    selection.setVisible("a", false);
    EXPECT_FALSE(selection.isVisible("a"));
    selection.setVisible("b", false);
    EXPECT_EQ(selection.visibleVaultIds(), QStringList{"a"});
    EXPECT_TRUE(selection.isVisible("a"));
}

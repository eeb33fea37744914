/*
 * Checks what a single list row shows: the reused-password mark, the subtitle and category badge,
 * the tag chips and the category glyph. Each case builds an entry with listEntry and a small tweak
 * function, passes it to a function that returns plain values, and compares those, so no widget is
 * drawn. Most cases sit in tables whose name column is printed when a row fails.
 */
#include "app/core/model/EntryDomain.h"
#include "app/entries/list/EntryTileContent.h"
#include "app/entries/list/ReusedPasswords.h"
#include "app/entries/widgets/CategoryIcon.h"

#include "app/ui/widgets/MaterialIcons.h"
#include "tests/entries/list/ListFixtures.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::listEntry;
using test::refsOf;

// Returns a tweak for listEntry that holds its own copy of the password. The optional keeps "no
// password" (nullopt) apart from an empty one, and both must be left out of the reuse check.
auto withPassword(std::optional<QString> password) {
    return [password](VaultEntry& e) { e.password = password; };
}

// Comparison is exact: "Sommer2024" and "sommer2024" do not make a pair. Two entries with empty
// passwords, or two with none, do not count as reuse either.
TEST(ReusedPasswords, MarksExactlyTheEntriesSharingANonEmptyPassword) {
    const QList<VaultEntry> personal = {
        listEntry("same1", "a", withPassword("Sommer2024")), listEntry("caseVariant", "b", withPassword("sommer2024")),
        listEntry("empty1", "c", withPassword("")),          listEntry("empty2", "d", withPassword("")),
        listEntry("none1", "e", withPassword(std::nullopt)), listEntry("none2", "f", withPassword(std::nullopt)),
        listEntry("unique", "g", withPassword("einzeln")),
    };
    // The second occurrence lives in another visible vault.
    const QList<VaultEntry> work = {listEntry("same2", "h", withPassword("Sommer2024"))};
    // References from both vaults go into one list, since a pair may span vaults: "same1" comes
    // from p and "same2" from w.
    auto visible = refsOf(personal, "p");
    visible.append(refsOf(work, "w"));

    EXPECT_EQ(reusedPasswordEntryIds(visible), (QSet<QString>{"same1", "same2"}));
    // With the work vault hidden, its entry is not among the visible ones: no pair is left.
    EXPECT_TRUE(reusedPasswordEntryIds(refsOf(personal, "p")).isEmpty());
}

TEST(EntryTileContent, SubtitleFallsBackFromVaultLabelToUsernameEmailAndDomain) {
    const struct {
        const char* name;
        std::function<void(VaultEntry&)> tweak;
        std::optional<QString> vaultLabel;
        std::optional<QString> subtitle;
        std::optional<QString> badge;
    } cases[] = {
        {"vault label first", [](VaultEntry& e) { e.username = "max", e.category = "Login"; }, QString("Arbeit"),
         QString("Arbeit"), QString("Login")},
        {"username", [](VaultEntry& e) { e.username = "max", e.email = "m@x.de"; }, {}, QString("max"), {}},
        {"e-mail", [](VaultEntry& e) { e.email = "m@x.de", e.website = "https://x.de"; }, {}, QString("m@x.de"), {}},
        {"website host", [](VaultEntry& e) { e.website = "Example.org/login?x=1"; }, {}, QString("example.org"), {}},
        {"http website kept as address",
         [](VaultEntry& e) { e.website = "http://intra:8080/a"; },
         {},
         QString("intra"),
         {}},
        {"unreadable website shown as typed",
         [](VaultEntry& e) { e.website = "http://a b"; },
         {},
         QString("http://a b"),
         {}},
        {"empty website is none", [](VaultEntry& e) { e.website = ""; }, {}, {}, {}},
        {"nothing at all", {}, {}, {}, {}},
        {"category alone gives no badge", [](VaultEntry& e) { e.category = "Banking"; }, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto content = entryTileContent(listEntry("id", "T", c.tweak), c.vaultLabel, false);
        EXPECT_EQ(content.subtitle, c.subtitle) << c.name;
        // The badge depends on the subtitle: "Login" appears beside the label "Arbeit", while
        // "Banking" on an entry with nothing else to show yields no badge.
        EXPECT_EQ(content.categoryBadge, c.badge) << c.name;
    }
    // Title only: no subtitle area at all.
    EXPECT_FALSE(entryTileContent(listEntry("id", "T"), std::nullopt, false).hasSubtitleArea());
}

TEST(EntryTileContent, ShowsThreeTagChipsAndTheCountOfTheRest) {
    // At most three chips are shown and the rest become a number: five tags give three chips and
    // "+2". Exactly three tags give no count chip, so "+0" never appears.
    const struct {
        QStringList tags;
        QStringList chips;
        std::optional<QString> more;
    } cases[] = {
        {{"eins", "zwei", "drei", "vier", "fünf"}, {"eins", "zwei", "drei"}, QString("+2")},
        {{"eins", "zwei", "drei"}, {"eins", "zwei", "drei"}, {}},
        {{"eins"}, {"eins"}, {}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto content = entryTileContent(listEntry("id", "T", [&](VaultEntry& e) { e.tags = c.tags; }), {}, false);
        EXPECT_EQ(content.tagChips, c.chips);
        EXPECT_EQ(content.moreTagsChip, c.more);
        EXPECT_EQ(content.hasSubtitleArea(), !c.tags.isEmpty()) << "tags alone open the subtitle area";
    }
}

TEST(CategoryIcon, PicksTheGlyphByTheLowerCasedNameExactly) {
    // Lower-casing is the one adjustment made before the lookup. "E-Mail" becomes "e-mail", which
    // is not the known "email", and " login" keeps its space, so both get the label glyph, just as
    // the unknown "Reisen" does.
    const struct {
        const char* name;
        char16_t glyph;
    } cases[] = {
        {"LOGIN", icons::login},
        {"Login", icons::login},
        {"email", icons::email},
        {"E-Mail", icons::label},
        {"Banking", icons::accountBalance},
        {"Social", icons::group},
        {"Shopping", icons::shoppingBag},
        {"Development", icons::code},
        {"Sonstiges", icons::folder},
        {"Reisen", icons::label},
        {" login", icons::label},
    };
    for (const auto& c : cases)
        EXPECT_EQ(categoryIcon(QString::fromUtf8(c.name)), c.glyph) << c.name;
    // A row without a category shows the icon of "Sonstiges".
    EXPECT_EQ(entryTileContent(listEntry("id", "T"), {}, false).icon, icons::folder);
}

}  // namespace
}  // namespace lockmere

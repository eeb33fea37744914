/*
 * Checks which entries the vault list keeps, in what order, and when an earlier result may be
 * returned again. A filter state and a list go into filterAndSortEntries together with an accessor
 * that finds the entry inside an item, and a pointer to the resulting rows comes back. The state
 * object also matters between calls: reusing it allows reuse of earlier work, while a new one
 * forces a fresh run, and several tests compare the two. Expected orders are checked against
 * compareEntries as well, so sorting and pairwise comparison cannot drift apart.
 */
#include "app/entries/list/VaultListFilter.h"

#include "tests/entries/list/ListFixtures.h"

#include <gtest/gtest.h>

#include <QSet>

namespace lockmere {
namespace {

using test::idsOf;
using test::listEntry;
using test::self;

// Four entries in an order that is not the sorted one. The password and notes of "bank" contain
// spaces and words found nowhere else, so a hit on them would show at once. "max" occurs in both
// "bank" and "mail", which lets a test see whether other filters narrow the result further.
QList<VaultEntry> searchFixture() {
    return {
        listEntry("bank", "Sparkasse",
                  [](VaultEntry& e) {
                      e.username = "max";
                      e.password = "geheim mit leerzeichen";
                      e.notes = "notiz nur hier";
                      e.category = "Banking";
                      e.tags = {"A"};
                      e.customFields = {CustomField::create("PIN-Code", "4711", true),
                                        CustomField::create("Kundennummer", "K-99", false)};
                  }),
        listEntry("mail", "Web Mail",
                  [](VaultEntry& e) {
                      e.email = "max@example.org";
                      e.website = "https://mail.example.org";
                      e.tags = {"A", "B", "C"};
                      e.favorite = true;
                  }),
        listEntry("shop", "Shop",
                  [](VaultEntry& e) {
                      e.username = "shopper";
                      e.category = "Shopping";
                      e.tags = {"B"};
                  }),
        listEntry("books", QString::fromUtf8("Bücherei")),
    };
}

struct FilterCase {
    const char* name;
    QString query;
    std::optional<QString> category;
    QStringList tags;
    // False makes the filter ignore `category`, even when the state has one set.
    bool applyCategory;
    QSet<QString> expected;
};

TEST(VaultListFilter, FiltersByQueryCategoryAndTags) {
    const QList<VaultEntry> entries = searchFixture();
    const QString favorites = kFavoritesCategory;
    const FilterCase cases[] = {
        {"no filter keeps all", "", {}, {}, true, {"bank", "mail", "shop", "books"}},
        // No trimming: only fields with a space match; the password's spaces never count.
        {"spaces-only query", " ", {}, {}, true, {"mail"}},
        {"hidden field label matches", "pin-code", {}, {}, true, {"bank"}},
        {"hidden field value does not", "4711", {}, {}, true, {}},
        {"visible field value matches", "k-99", {}, {}, true, {"bank"}},
        {"notes never match", "notiz", {}, {}, true, {}},
        {"password never matches", "geheim", {}, {}, true, {}},
        {"e-mail and website match", "example", {}, {}, true, {"mail"}},
        {"category name matches", "shopping", {}, {}, true, {"shop"}},
        {"query is lower-cased, umlauts too", QString::fromUtf8("BÜCH"), {}, {}, true, {"books"}},
        {"tags A+B hide an entry tagged only A", "", {}, {"A", "B"}, true, {"mail"}},
        {"single tag", "", {}, {"A"}, true, {"bank", "mail"}},
        {"tags compare case-sensitively", "", {}, {"a"}, true, {}},
        {"favourites", "", favorites, {}, true, {"mail"}},
        {"category is ignored without applyCategory", "", favorites, {}, false, {"bank", "mail", "shop", "books"}},
        {"category compares exactly", "", QString("banking"), {}, true, {}},
        {"category", "", QString("Banking"), {}, true, {"bank"}},
        {"all three together", "max", QString("Banking"), {"A"}, true, {"bank"}},
    };
    for (const auto& c : cases) {
        VaultListFilterState state;
        state.query = c.query;
        state.category = c.category;
        state.selectedTags = c.tags;
        const auto rows = filterAndSortEntries(state, entries, self, c.applyCategory);
        const QStringList ids = idsOf(*rows, self);
        // Compared as a set, because these cases are about membership; the order has tests of its
        // own.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), c.expected) << c.name;
    }
}

TEST(VaultListFilter, FavouritesComeFirstInEverySortMode) {
    // Titles, creation and modification times disagree on purpose, so each mode has its own order.
    const QList<VaultEntry> entries = {
        listEntry("b", "beta", [](VaultEntry& e) { e.createdAt = 10, e.modifiedAt = 500; }),
        listEntry("favZ", "Zulu", [](VaultEntry& e) { e.createdAt = 30, e.modifiedAt = 100, e.favorite = true; }),
        listEntry("A", "Alpha", [](VaultEntry& e) { e.createdAt = 20, e.modifiedAt = 300; }),
        listEntry("favA", "anton", [](VaultEntry& e) { e.createdAt = 5, e.modifiedAt = 200, e.favorite = true; }),
        listEntry("c", "Charlie", [](VaultEntry& e) { e.createdAt = 40, e.modifiedAt = 400; }),
    };
    // Favourites form a block of their own, sorted by the same mode as the rest. By modification
    // time that gives 200, 100 and then 500, 400, 300, so an old favourite still stands above the
    // newest ordinary entry. Both time modes put the newest first.
    const struct {
        SortMode mode;
        QStringList expected;
    } cases[] = {
        {SortMode::alphabetical, {"favA", "favZ", "A", "b", "c"}},
        {SortMode::lastModified, {"favA", "favZ", "b", "c", "A"}},
        {SortMode::created, {"favZ", "favA", "c", "A", "b"}},
    };
    for (const auto& c : cases) {
        VaultListFilterState state;
        state.sortMode = c.mode;
        EXPECT_EQ(idsOf(*filterAndSortEntries(state, entries, self), self), c.expected)
            << sortModeText(c.mode).toStdString();
        // compareEntries agrees with the order, pair by pair.
        auto byId = [&](const QString& id) {
            return *std::find_if(entries.begin(), entries.end(), [&](const VaultEntry& e) { return e.id == id; });
        };
        // Each neighbouring pair is compared both ways round, so a comparison that gives the same
        // sign for both orders would fail.
        for (qsizetype i = 0; i + 1 < c.expected.size(); ++i) {
            EXPECT_LT(compareEntries(byId(c.expected[i]), byId(c.expected[i + 1]), c.mode), 0);
            EXPECT_GT(compareEntries(byId(c.expected[i + 1]), byId(c.expected[i]), c.mode), 0);
        }
    }
}

TEST(VaultListFilter, AlphabeticalOrderIsPlainUtf16CodeUnitOrderOfLowerCasedTitles) {
    // "ä" (U+00E4) sorts after "z"; a character outside the BMP (surrogates D800-DFFF) sorts
    // before a full-width letter (U+FF41), unlike code-point order.
    const QList<VaultEntry> entries = {
        listEntry("fullwidth", QString::fromUtf8("\xEF\xBC\xA1")),  // U+FF21, lower-cased U+FF41
        listEntry("umlaut", QString::fromUtf8("Äpfel")),
        listEntry("zebra", "zebra"),
        listEntry("emoji", QString::fromUtf8("\xF0\x9F\x98\x80")),  // U+1F600
        listEntry("apfel", "Apfel"),
    };
    // U+1F600 is stored as the units D83D DE00, and D83D is less than FF41, which puts the emoji
    // before the full-width letter although its code point is higher.
    VaultListFilterState state;
    EXPECT_EQ(idsOf(*filterAndSortEntries(state, entries, self), self),
              (QStringList{"apfel", "zebra", "umlaut", "emoji", "fullwidth"}));
}

TEST(VaultListFilter, MemoReturnsTheSameRowsUntilAnInputOrTheSourceChanges) {
    QList<VaultEntry> entries = searchFixture();
    // A QList copy shares its data until one side is written to. The assignment to entries[1]
    // further down therefore detaches `entries` and leaves the old values here.
    const QList<VaultEntry> original = entries;
    VaultListFilterState state;
    state.selectedTags = {"A", "B"};
    const auto first = filterAndSortEntries(state, entries, self);

    // These comparisons look at the returned pointers, not at the rows: equal means that the same
    // result object was handed out again.
    EXPECT_EQ(filterAndSortEntries(state, entries, self), first) << "nothing changed";
    state.selectedTags = {"B", "A"};
    EXPECT_EQ(filterAndSortEntries(state, entries, self), first) << "same tag set in another order";
    // Appending one by one gives this list storage of its own, which a plain copy would share with
    // `entries`. The memo therefore cannot rest on the address of the list data alone.
    QList<VaultEntry> equalCopy;
    for (const auto& e : entries)
        equalCopy.append(e);
    EXPECT_EQ(filterAndSortEntries(state, equalCopy, self), first) << "another list, same entries";

    // The service replaces an entry in place with a newer copy: a new result, showing the change.
    entries[1] = entries[1].copyWith(false);
    const auto afterEdit = filterAndSortEntries(state, entries, self);
    EXPECT_NE(afterEdit, first);
    // Only "mail" carries both A and B, so the result is that one row before and after the edit.
    ASSERT_EQ(afterEdit->size(), 1);
    EXPECT_FALSE(afterEdit->at(0).favorite);
    EXPECT_EQ(first->at(0).modifiedAt, original[1].modifiedAt) << "old rows keep their snapshot";

    // Every filter input counts.
    auto changed = [&](auto mutate) {
        VaultListFilterState s;
        const auto before = filterAndSortEntries(s, entries, self);
        mutate(s);
        return filterAndSortEntries(s, entries, self) != before;
    };
    EXPECT_TRUE(changed([](VaultListFilterState& s) { s.query = "x"; }));
    EXPECT_TRUE(changed([](VaultListFilterState& s) { s.category = "Banking"; }));
    EXPECT_TRUE(changed([](VaultListFilterState& s) { s.selectedTags = {"A"}; }));
    EXPECT_TRUE(changed([](VaultListFilterState& s) { s.sortMode = SortMode::created; }));

    // The caller's list is never reordered.
    VaultListFilterState sorted;
    // Sorted by title the ids would read books, shop, bank, mail, so the original order below
    // shows that the sorting worked on something other than the caller's list.
    sorted.sortMode = SortMode::alphabetical;
    filterAndSortEntries(sorted, entries, self);
    EXPECT_EQ(idsOf(entries, self), (QStringList{"bank", "mail", "shop", "books"}));
}

// Typing filters the order kept from an earlier run of the same list; each step must list
// exactly what a fresh run lists: titles equal in their first eight characters or in full,
// a NUL inside a title, favourites, equal times, and an edit that reorders the list.
TEST(VaultListFilter, RunsOverAKeptOrderListWhatAFreshRunLists) {
    QList<VaultEntry> entries;
    const char* const titles[] = {"Kontoauszug B", "kontoauszug a", "Konto", "Kontoauszug", "Bank", "bank",
                                  "Zahnarzt",      "Kontoauszug a", "ab",    "a",           "Bank"};
    for (int i = 0; i < 11; ++i) {
        entries.append(listEntry(QStringLiteral("e%1").arg(i), QString::fromUtf8(titles[i]), [i](VaultEntry& e) {
            // The remainders spread the ties: entries 0, 4 and 8 are favourites, creation times
            // take three values and modification times two. Many entries are thus equal in the
            // time modes, and a different order among equals would show. The user names make "max"
            // match every odd entry, while "k" also matches the even ones through "erika".
            e.favorite = i % 4 == 0;
            e.createdAt = 1000 + i % 3;
            e.modifiedAt = 2000 + i % 2;
            e.username = i % 2 ? "max" : "erika";
        }));
    }
    // Joined from pieces, because a QString made from a C string stops at the first NUL and would
    // lose the "c".
    entries.append(listEntry("nul", QString("ab") + QChar(u'\0') + QString("c")));
    for (const SortMode mode : {SortMode::alphabetical, SortMode::lastModified, SortMode::created}) {
        VaultListFilterState typing;
        typing.sortMode = mode;
        // A copy for each mode: the edit below changes only this list, so the next mode starts
        // from the unedited entries again.
        QList<VaultEntry> list = entries;
        // `typing` lives through all steps and can reuse the order it kept, while `fresh` is new
        // each time and has nothing to reuse. Comparing ids in sequence catches missing rows as
        // well as misplaced ones.
        const auto step = [&](const QString& query) {
            typing.query = query;
            VaultListFilterState fresh;
            fresh.sortMode = mode;
            fresh.query = query;
            EXPECT_EQ(idsOf(*filterAndSortEntries(typing, list, self), self),
                      idsOf(*filterAndSortEntries(fresh, list, self), self))
                << "query \"" << query.toStdString() << "\", mode " << static_cast<int>(mode);
        };
        // The queries narrow step by step, then jump to an unrelated word, widen to everything and
        // narrow again, so the kept order has to serve more than a query that extends the last
        // one.
        for (const char* query : {"", "k", "ko", "konto", "max", "", "b"})
            step(QString::fromUtf8(query));
        // "Zahnarzt" becomes "Aaa" and moves from near the end of the alphabet to its start. An
        // order kept from before the edit would now be wrong, so the steps after it fail if the
        // change goes unnoticed.
        list[6] = list[6].copyWith(true, {.title = QStringLiteral("Aaa")});
        for (const char* query : {"b", "", "a"})
            step(QString::fromUtf8(query));
    }
}

// The sort keys pack the first 16 lower-cased code units and compare the rest only on a tie:
// the order must be exactly a stable sort by compareEntries, for titles that tie in the packed
// part and differ after it (in case only too), NUL units, titles that lower as a whole (U+0130
// becomes two units, surrogates) and equal titles.
TEST(VaultListFilter, AlphabeticalOrderIsAStableSortByCompareEntries) {
    // "Kontoauszug Spar" is exactly 16 units long; "Spa" is one short of the packed part and
    // "Spark" one past it. "a" and "a" plus NUL differ in length alone, as do the two titles of 16
    // x, so a key that fills short titles with zeros cannot tell them apart without a further
    // check.
    const QString titles[] = {
        QStringLiteral("Kontoauszug Sparkasse 2024"),
        QStringLiteral("kontoauszug sparkasse 2023"),
        QStringLiteral("KONTOAUSZUG SPARKASSE 2024"),
        QStringLiteral("Kontoauszug Sparkass"),
        QStringLiteral("Kontoauszug Sparkasse"),
        QStringLiteral("Kontoauszug Spark"),
        QStringLiteral("Kontoauszug Spar"),
        QStringLiteral("Kontoauszug Spa"),
        QString::fromUtf8("Kontoauszug SparkassE Ä"),
        QString::fromUtf8("Kontoauszug Sparkasse ä"),
        QString::fromUtf8("Ä°stanbul Kontoauszug"),  // U+0130
        QString::fromUtf8("istanbul kontoauszug"),
        QString::fromUtf8("iÌstanbul"),
        QString::fromUtf8("Kontoauszug Sparkasse ð"),
        QString::fromUtf8("Kontoauszug Sparkasse ï¼¡"),
        QStringLiteral("a") + QChar(u'\0'),
        QStringLiteral("a"),
        QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"),
        QString(16, QChar(u'x')) + QChar(u'\0'),
        QString(16, QChar(u'x')),
        QString(),
        QStringLiteral("Z"),
    };
    constexpr int kTitles = sizeof(titles) / sizeof(titles[0]);
    QList<VaultEntry> entries;
    quint32 seed = 12345;
    for (int i = 0; i < 400; ++i) {
        // A fixed seed gives the same titles on every run, and the unsigned multiplication wraps
        // by definition. The pick drops the lowest 8 bits, since the low bits of such a generator
        // repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        const int pick = static_cast<int>((seed >> 8) % kTitles);
        entries.append(
            listEntry(QStringLiteral("e%1").arg(i), titles[pick], [i](VaultEntry& e) { e.favorite = i % 7 == 0; }));
    }
    // 400 draws from 22 titles repeat each title about 18 times on average. Entries with equal
    // titles differ in their ids, so comparing ids reveals whether equal ones kept their input
    // order.
    QList<VaultEntry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [](const VaultEntry& a, const VaultEntry& b) {
        return compareEntries(a, b, SortMode::alphabetical) < 0;
    });
    VaultListFilterState all;
    EXPECT_EQ(idsOf(*filterAndSortEntries(all, entries, self), self), idsOf(expected, self));
    // A filter keeping fewer than half sorts only what it keeps: the same order.
    VaultListFilterState favourites;
    // Every seventh entry is a favourite, 58 of 400, well below half. Picking the favourites out
    // of the fully sorted list in sequence gives the order that the filtered run has to match.
    favourites.category = kFavoritesCategory;
    QList<VaultEntry> expectedFavourites;
    for (const VaultEntry& e : expected)
        if (e.favorite)
            expectedFavourites.append(e);
    EXPECT_EQ(idsOf(*filterAndSortEntries(favourites, entries, self), self), idsOf(expectedFavourites, self));
}

// The accessor entryOfRef leads the filter to the entry inside each reference, while the rows
// remain whole references, so the vault id is still there afterwards.
TEST(VaultListFilter, GroupedItemsAreFilteredThroughTheirEntry) {
    const auto refs = test::refsOf(searchFixture(), "v2", "Arbeit");
    VaultListFilterState state;
    state.query = "mail";
    const auto rows = filterAndSortEntries(state, refs, test::entryOfRef);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->at(0).vaultId, "v2");
    EXPECT_EQ(rows->at(0).entry.id, "mail");
    // A memo made for one item kind is never handed out for the other.
    const auto flat = filterAndSortEntries(state, searchFixture(), self);
    EXPECT_EQ(flat->size(), 1);
}

}  // namespace
}  // namespace lockmere

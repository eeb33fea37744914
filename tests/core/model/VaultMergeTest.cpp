/*
 * Checks how two copies of a vault that changed apart are brought together, with entries and key
 * slots merged separately. Both merges compare the copies with what was kept from the last sync,
 * entry times in one and slot digests in the other; a null pointer means nothing was kept, and
 * then a difference cannot be credited to one side. The case tables give both copies and the
 * expected result in order. Between them, one test checks that the kept state survives JSON and
 * refuses text of the wrong shape.
 */
#include "app/core/model/KeySlotMerge.h"
#include "app/core/model/SyncBase.h"
#include "app/core/model/VaultMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace lockmere;

namespace {

// Entries named by id; the title says which version an entry is ("x@A" for id x as A left it).
VaultEntry mergeEntry(const QString& id, qint64 modifiedAt, const QString& title = {}) {
    // The password follows from the id, so two versions of an entry differ only in title and time
    // unless a test changes more.
    return VaultEntry::create({.id = id,
                               .title = title.isEmpty() ? id : title,
                               .password = QStringLiteral("pw-") + id,
                               .createdAt = 1,
                               .modifiedAt = modifiedAt});
}

// Only the entries are set; categories and settings keep their defaults, so the entry cases do not
// depend on them.
VaultData mergeVault(QList<VaultEntry> entries) { return VaultData::create({.entries = std::move(entries)}); }

// The titles in list order show both which version of an entry won and where it was placed.
QStringList mergedTitles(const VaultData& data) {
    QStringList out;
    for (const VaultEntry& e : data.entries)
        out.append(e.title);
    return out;
}

// The copy both devices last held: a, b and c at time 10.
const VaultData kMergeBase = mergeVault({mergeEntry("a", 10), mergeEntry("b", 10), mergeEntry("c", 10)});

}  // namespace

TEST(VaultMerge, EntryCases) {
    // Maps each id to its time at the last sync, here 10 for a, b and c. The merge gets nothing
    // else about the old state, so an edit by one side shows as a time other than 10.
    const QHash<QString, qint64> base = SyncBase::of(kMergeBase, SyncMeta{}).entries;
    struct Case {
        const char* name;
        QList<VaultEntry> local;
        QList<VaultEntry> remote;
        // False passes a null pointer instead of the map.
        bool baseKnown;
        // Expected order: local entries first in their own order, a conflict copy right behind its
        // winner, entries found only in the remote copy at the end.
        QStringList titles;
        int conflicts;
    };
    // An entry missing on one side counts as deleted only if the base knows it and the other side
    // left it alone. With a at 10 in the base and 30 in the remote copy, the edit outlives the
    // local deletion and a@R is appended. An entry edited on both sides gives a copy of the loser,
    // unless both made the same edit.
    const std::vector<Case> cases = {
        {"nothing changed", kMergeBase.entries, kMergeBase.entries, true, {"a", "b", "c"}, 0},
        {"local adds, remote edits another",
         {mergeEntry("a", 10), mergeEntry("b", 10), mergeEntry("c", 10), mergeEntry("n", 20, "neu@L")},
         {mergeEntry("a", 30, "a@R"), mergeEntry("b", 10), mergeEntry("c", 10)},
         true,
         {"a@R", "b", "c", "neu@L"},
         0},
        {"both edit one entry, remote later",
         {mergeEntry("a", 20, "a@L"), mergeEntry("b", 10), mergeEntry("c", 10)},
         {mergeEntry("a", 30, "a@R"), mergeEntry("b", 10), mergeEntry("c", 10)},
         true,
         {"a@R", "a@L (Konflikt)", "b", "c"},
         1},
        {"both edit one entry, local later",
         {mergeEntry("a", 40, "a@L"), mergeEntry("b", 10), mergeEntry("c", 10)},
         {mergeEntry("a", 30, "a@R"), mergeEntry("b", 10), mergeEntry("c", 10)},
         true,
         {"a@L", "a@R (Konflikt)", "b", "c"},
         1},
        {"local deletes, remote edits the same",
         {mergeEntry("b", 10), mergeEntry("c", 10)},
         {mergeEntry("a", 30, "a@R"), mergeEntry("b", 10), mergeEntry("c", 10)},
         true,
         {"b", "c", "a@R"},
         0},
        {"remote deletes, local edits the same",
         {mergeEntry("a", 30, "a@L"), mergeEntry("b", 10), mergeEntry("c", 10)},
         {mergeEntry("b", 10), mergeEntry("c", 10)},
         true,
         {"a@L", "b", "c"},
         0},
        {"local deletes, remote unchanged",
         {mergeEntry("a", 10), mergeEntry("c", 10)},
         kMergeBase.entries,
         true,
         {"a", "c"},
         0},
        {"remote deletes, local unchanged",
         kMergeBase.entries,
         {mergeEntry("a", 10), mergeEntry("b", 10)},
         true,
         {"a", "b"},
         0},
        {"both delete", {mergeEntry("a", 10)}, {mergeEntry("a", 10)}, true, {"a"}, 0},
        {"both add",
         {mergeEntry("a", 10), mergeEntry("b", 10), mergeEntry("c", 10), mergeEntry("l", 20, "neu@L")},
         {mergeEntry("a", 10), mergeEntry("b", 10), mergeEntry("c", 10), mergeEntry("r", 21, "neu@R")},
         true,
         {"a", "b", "c", "neu@L", "neu@R"},
         0},
        {"both make the same edit", {mergeEntry("a", 20, "a@X")}, {mergeEntry("a", 20, "a@X")}, true, {"a@X"}, 0},
        {"no base: nothing counts as deleted",
         {mergeEntry("a", 10), mergeEntry("l", 20, "nur-L")},
         {mergeEntry("b", 10), mergeEntry("a", 10)},
         false,
         {"a", "nur-L", "b"},
         0},
        {"no base: a differing entry is a conflict",
         {mergeEntry("a", 20, "a@L")},
         {mergeEntry("a", 10, "a@R")},
         false,
         {"a@L", "a@R (Konflikt)"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument says that the remote copy is the later one. It does not pick the
        // winner of an entry: in "both edit one entry, local later" the local 40 beats the remote
        // 30 although true is passed.
        const VaultMergeResult merged =
            mergeVaultData(c.baseKnown ? &base : nullptr, mergeVault(c.local), mergeVault(c.remote), true);
        EXPECT_EQ(mergedTitles(merged.data), c.titles);
        EXPECT_EQ(merged.conflicts, c.conflicts);
        // A conflict copy needs an id of its own. If it kept "a", the four entries of the first
        // conflict case would give only three ids.
        QSet<QString> ids;
        for (const VaultEntry& e : merged.data.entries)
            ids.insert(e.id);
        EXPECT_EQ(ids.size(), merged.data.entries.size()) << "ids are unique";
    }
}

TEST(VaultMerge, AConflictCopyKeepsTheLosersContentAndIsMadeOnce) {
    const QHash<QString, qint64> base = SyncBase::of(kMergeBase, SyncMeta{}).entries;
    VaultEntry mine = mergeEntry("a", 20, "a@L");
    // A password found in no other version, so the copy can be shown to hold the whole losing
    // entry and not just its title.
    mine.password = QStringLiteral("nur-hier");
    const VaultData local = mergeVault({mine, mergeEntry("b", 10), mergeEntry("c", 10)});
    const VaultData remote = mergeVault({mergeEntry("a", 30, "a@R"), mergeEntry("b", 10), mergeEntry("c", 10)});
    const VaultMergeResult first = mergeVaultData(&base, local, remote, true);
    // Stops before the index access below if the copy was not made.
    ASSERT_EQ(first.data.entries.size(), 4);
    const VaultEntry& copy = first.data.entries[1];
    EXPECT_NE(copy.id, "a");
    EXPECT_EQ(copy.password, "nur-hier");
    // The copy keeps the loser's time and is not stamped with the time of the merge, so two
    // devices can arrive at the same copy independently.
    EXPECT_EQ(copy.modifiedAt, 20);

    // The other device merges the same conflict the other way round: the same copy, once.
    const VaultMergeResult mirrored = mergeVaultData(&base, remote, local, false);
    const VaultMergeResult again = mergeVaultData(&base, first.data, mirrored.data, false);
    // The id has to follow from the losing entry. With a random id each device would have made a
    // different one, and the merge of both results would hold the conflict copy twice.
    EXPECT_EQ(mirrored.data.entries[1].id, copy.id);
    EXPECT_EQ(mergedTitles(again.data), QStringList({"a@R", "a@L (Konflikt)", "b", "c"}));
}

TEST(VaultMerge, CategoriesUniteHistoryUnitesSettingsOfTheLaterCopy) {
    VaultData local = mergeVault({});
    local.categories = {"Login", "Privat"};
    local.settings.autoLockMinutes = 1;
    // The item p0 is in both histories with the same time and may appear only once in the result.
    local.settings.generatorHistory = {{"p1", 100, 8, "a"}, {"p0", 50, 8, "a"}};
    VaultData remote = mergeVault({});
    remote.categories = {"Login", "Arbeit"};
    remote.settings.autoLockMinutes = 15;
    remote.settings.generatorHistory = {{"p2", 200, 8, "a"}, {"p0", 50, 8, "a"}};

    // No base is passed, because these parts are united or chosen without one.
    const VaultMergeResult remoteLater = mergeVaultData(nullptr, local, remote, true);
    // Local order comes first, then what only the remote copy has; "Login" is not repeated.
    EXPECT_EQ(remoteLater.data.categories, QStringList({"Login", "Privat", "Arbeit"}));
    EXPECT_EQ(remoteLater.data.settings.autoLockMinutes, 15);
    QStringList history;
    for (const GeneratorHistoryItem& item : remoteLater.data.settings.generatorHistory)
        history.append(item.password);
    // Sorted by time with the newest first: 200, 100, 50. The history is united even though the
    // other settings are taken from one copy.
    EXPECT_EQ(history, QStringList({"p2", "p1", "p0"}));
    // The same two copies with the flag turned round: now the local lock time of 1 stands.
    EXPECT_EQ(mergeVaultData(nullptr, local, remote, false).data.settings.autoLockMinutes, 1);
}

TEST(SyncBaseJson, RoundTripsAndRefusesWhatDoesNotFit) {
    SyncBase base = SyncBase::of(kMergeBase, SyncMeta{5, "dev", "sum"}, "tandrel");
    // Goes through real text and not just the tree, so the dump and the parser are part of the
    // round trip.
    EXPECT_EQ(SyncBase::fromJson(json::parse(json::dump(base.toJson()))), base);
    // Slots set by hand, one of them under an empty id, to cover a filled map as well.
    base.keySlots = {{QString(), "d0"}, {"u-1", "d1"}};
    EXPECT_EQ(SyncBase::fromJson(json::parse(json::dump(base.toJson()))), base);
    // A state written before times and slots were kept reads as not knowing them.
    const SyncBase old = SyncBase::fromJson(json::parse(std::string_view(R"({"checksum":"x","entries":[]})")));
    // Both fields may be missing: the time then reads as 0 and the slots as an empty map, so older
    // states can still be loaded.
    EXPECT_EQ(old.modified, 0);
    EXPECT_TRUE(old.keySlots.isEmpty());
    EXPECT_THROW(SyncBase::fromJson(json::parse(std::string_view(R"({"checksum":"x","slots":[]})"))), JsonShapeError);
    // An entry is an array that needs more than its id. One without a time is refused and not read
    // as time 0.
    EXPECT_THROW(SyncBase::fromJson(json::parse(std::string_view(R"({"checksum":"x","entries":[["a"]]})"))),
                 JsonShapeError);
    // Unlike the time and the slots, the checksum has no default.
    EXPECT_THROW(SyncBase::fromJson(json::parse(std::string_view(R"({"entries":[]})"))), JsonShapeError);
}

namespace {

// A file with a personal slot `personal` (its text stands for the wrapping) and member slots.
VaultFile slotFile(const QString& personal, std::vector<std::pair<QString, QString>> members = {}) {
    VaultFile file;
    // An empty text means no personal slot, and the optionals then stay unset.
    if (!personal.isEmpty()) {
        file.wrappedVaultKey = personal;
        file.wrappingIv = QStringLiteral("iv");
        file.wrappingTag = QStringLiteral("tag");
        file.kdf = KdfParams{};
        // Repeats the slot's text as the salt, so a test can see whether the parameters moved
        // together with their slot.
        file.kdf->salt = personal;
    }
    if (!members.empty()) {
        // Version 2 and the flag are set together, since a file counts as shared only with both.
        file.version = 2;
        file.shared = true;
        file.members = VaultMembers();
        for (const auto& [id, wrapping] : members)
            file.members->insertOrAssign(id, VaultMember{id, VaultMemberRole::editor, wrapping, "iv", "tag", {}});
    }
    return file;
}

}  // namespace

// The later copy's slots stand unless only the earlier copy wrapped a slot again since the last
// sync; member slots of both copies are kept.
TEST(KeySlotMerge, ASlotOnlyTheEarlierCopyChangedIsTakenFromIt) {
    // Digests of the state both copies started from: the personal slot "alt" and the members u-1
    // and u-2. The cases reuse these texts wherever a copy left a slot unchanged.
    const QHash<QString, QString> base = keySlotDigests(slotFile("alt", {{"u-1", "m-alt"}, {"u-2", "n-alt"}}));
    struct Case {
        const char* name;
        // The two files are named by age and not by device, because the merge favours the later
        // one.
        VaultFile later;
        VaultFile earlier;
        bool baseKnown;
        QString personal;     // the merged personal slot
        QStringList members;  // the merged member slots' wrappings
    };
    // If the later copy still has "alt" while the earlier has "neu", only the earlier one changed,
    // so "neu" is taken. If both differ from the digest, or no digests were kept, the later copy's
    // slot stands. A member that only the earlier copy has is added even without digests.
    const std::vector<Case> cases = {
        {"earlier changed the personal slot", slotFile("alt"), slotFile("neu"), true, "neu", {}},
        {"later changed it", slotFile("neu"), slotFile("alt"), true, "neu", {}},
        {"both changed it: the later stands", slotFile("neu-a"), slotFile("neu-b"), true, "neu-a", {}},
        {"no kept digests: the later stands", slotFile("alt"), slotFile("neu"), false, "alt", {}},
        {"earlier changed a member slot",
         slotFile("", {{"u-1", "m-alt"}, {"u-2", "n-alt"}}),
         slotFile("", {{"u-1", "m-neu"}, {"u-2", "n-alt"}}),
         true,
         "",
         {"m-neu", "n-alt"}},
        {"a member only the earlier copy has",
         slotFile("", {{"u-1", "m-alt"}}),
         slotFile("", {{"u-1", "m-alt"}, {"u-3", "o-neu"}}),
         false,
         "",
         {"m-alt", "o-neu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The merge writes into its first argument, so it works on a copy of the constant case.
        VaultFile merged = c.later;
        mergeKeySlots(merged, c.earlier, c.baseKnown ? &base : nullptr);
        // An absent slot compares as empty text, which is how the cases without a personal slot
        // state it.
        EXPECT_EQ(merged.wrappedVaultKey.value_or(QString()), c.personal);
        // Files without a personal slot have no kdf here, so it may only be dereferenced under
        // this check.
        if (!c.personal.isEmpty()) {
            EXPECT_EQ(merged.kdf->salt, c.personal);  // the parameters travel with their slot
        }
        QStringList members;
        if (merged.members) {
            // Runs in the map's own order, so an added member comes last: "m-alt" and then
            // "o-neu".
            for (const auto& [id, member] : *merged.members)
                members.append(member.wrappedVaultKey);
        }
        EXPECT_EQ(members, c.members);
    }
}

// Filtering and sorting the vault list must fit in one frame (16 ms) for 10,000 entries, so
// that typing in the search field never stutters, and stay within 50 ms for 100,000.

#include "app/core/model/VaultEntryRef.h"
#include "app/entries/list/LowerCase.h"
#include "app/entries/list/ReusedPasswords.h"
#include "app/entries/list/VaultListFilter.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

namespace {

using namespace lockmere;

// Deterministic entries that look like a real vault: mixed-case titles, user names, some
// e-mails, websites, categories, tags and custom fields, about one in ten favourites.
QList<VaultEntry> generatedEntries(int count) {
    // "Bücher" is there so that lower-casing also meets a letter outside ASCII; it is also why the
    // words are read as UTF-8.
    static const char* const words[] = {"Bank",   "Mail",   "Shop",    "Cloud",  "Forum", "Server", "Router",
                                        "Konto",  "Arbeit", "Privat",  "Spiele", "Reise", "Musik",  "Zeitung",
                                        "Bücher", "Amt",    "Versand", "Strom",  "Handy", "Schule"};
    static const char* const categories[] = {"Login", "Email", "Banking", "Social", "Shopping", "Development"};
    constexpr int kWords = sizeof(words) / sizeof(words[0]);
    // The fixed start value yields the same list for the same count, so timings of different runs
    // and benchmarks compare.
    quint64 state = 0x9E3779B97F4A7C15ull;
    auto next = [&state](int bound) {
        // Unsigned overflow is intended here: it wraps modulo 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the upper 31 are used.
        // The result lies in 0 to bound - 1, and the bound must not be 0.
        return static_cast<int>((state >> 33) % static_cast<quint64>(bound));
    };
    QList<VaultEntry> entries;
    entries.reserve(count);
    // Every entry draws from the one sequence, so adding, removing or reordering a draw changes
    // all later values and makes timings incomparable with earlier ones.
    for (int i = 0; i < count; ++i) {
        const QString a = QString::fromUtf8(words[next(kWords)]);
        const QString b = QString::fromUtf8(words[next(kWords)]);
        VaultEntry e;
        // The index as eight hex digits keeps the ids distinct: entry 255 starts with 000000ff.
        e.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
        e.title = a + QLatin1Char(' ') + b + QLatin1Char(' ') + QString::number(i);
        e.username = b.toLower() + QStringLiteral(".user") + QString::number(next(1000));
        // Drawing from as many values as there are entries makes many passwords repeat: 10,000
        // entries share roughly 6,300 different ones. The reuse benchmark needs these repeats.
        e.password = QStringLiteral("pw-") + QString::number(next(count));
        if (next(3) == 0)
            e.email = a.toLower() + QStringLiteral("@example.org");
        e.website = QStringLiteral("https://www.") + a.toLower() + QStringLiteral(".example.com/login");
        e.notes = QStringLiteral("Notizen zu ") + a;
        if (next(2) == 0)
            e.category = QString::fromUtf8(categories[next(6)]);
        // The start value is drawn once, which gives 0 to 3 tags; the same tag may come twice.
        for (int t = next(4); t > 0; --t)
            e.tags.append(QString::fromUtf8(words[next(kWords)]).toLower());
        if (next(4) == 0)
            e.customFields.append(CustomField::create(QStringLiteral("Kundennummer"), QString::number(next(99999))));
        e.favorite = next(10) == 0;
        e.createdAt = 1'600'000'000'000 + next(1'000'000'000);
        // The offset is never negative, so no entry is modified before it was created.
        e.modifiedAt = e.createdAt + next(1'000'000);
        entries.append(std::move(e));
    }
    return entries;
}

// Common body of the single-query benchmarks. The list is built before the timed loop, with its
// size taken from the registered argument.
void runFilter(benchmark::State& state, const QString& query, SortMode mode) {
    const QList<VaultEntry> entries = generatedEntries(static_cast<int>(state.range(0)));
    // The filter reaches each entry through this accessor. The explicit reference return type
    // matters: a deduced one would copy the whole entry at each call.
    const auto self = [](const VaultEntry& e) -> const VaultEntry& { return e; };
    qsizetype rows = 0;
    for (auto _ : state) {
        VaultListFilterState filter;  // a fresh memo, so every iteration filters and sorts
        filter.query = query;
        filter.sortMode = mode;
        auto result = filterAndSortEntries(filter, entries, self, true);
        rows = result->size();
        benchmark::DoNotOptimize(result);
    }
    // Shows how many entries passed, so a query that unexpectedly matches nothing is noticed in
    // the report.
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_FilterAndSort_EmptyQuery(benchmark::State& state) { runFilter(state, {}, SortMode::alphabetical); }
// "bank" occurs in several generated fields, among them titles, user names, websites and the
// category "Banking".
void BM_FilterAndSort_TypicalQuery(benchmark::State& state) {
    runFilter(state, QStringLiteral("bank"), SortMode::alphabetical);
}
void BM_FilterAndSort_EmptyQueryLastModified(benchmark::State& state) { runFilter(state, {}, SortMode::lastModified); }
// No generated field contains this text, so every entry has to be examined and rejected.
void BM_FilterAndSort_NoMatchQuery(benchmark::State& state) {
    runFilter(state, QStringLiteral("xyzzy"), SortMode::alphabetical);
}

// Typing and erasing in the search field over one list: the state (and its kept order) lives
// across keystrokes, as in the vault list.
void BM_FilterAndSort_Typing(benchmark::State& state) {
    const QList<VaultEntry> entries = generatedEntries(static_cast<int>(state.range(0)));
    const auto self = [](const VaultEntry& e) -> const VaultEntry& { return e; };
    // The queries form a ring in which neighbours differ by one letter, also from the last "b"
    // back to the empty text.
    const QString queries[] = {QString(),
                               QStringLiteral("b"),
                               QStringLiteral("ba"),
                               QStringLiteral("ban"),
                               QStringLiteral("bank"),
                               QStringLiteral("ban"),
                               QStringLiteral("ba"),
                               QStringLiteral("b")};
    VaultListFilterState filter;
    filter.sortMode = SortMode::alphabetical;
    // Fills the state before the timing starts. It uses the empty query, queries[0], so the loop
    // begins at 1; beginning at 0 would time a repeat of the same query.
    filterAndSortEntries(filter, entries, self, true);
    size_t next = 1;
    for (auto _ : state) {
        filter.query = queries[next];
        // Runs 1, 2, up to 7, then 0 again.
        next = (next + 1) % std::size(queries);
        auto result = filterAndSortEntries(filter, entries, self, true);
        benchmark::DoNotOptimize(result);
    }
}

void BM_FilterAndSort_MemoHit(benchmark::State& state) {
    const QList<VaultEntry> entries = generatedEntries(static_cast<int>(state.range(0)));
    const auto self = [](const VaultEntry& e) -> const VaultEntry& { return e; };
    VaultListFilterState filter;
    // The first call does the work and leaves its result in the state. The timed calls repeat it
    // with the same filter and list, so they measure the lookup.
    filterAndSortEntries(filter, entries, self, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(filterAndSortEntries(filter, entries, self, true));
}

// The alphabetical order alone (keys and sort), 100,000 entries: the keys the list used before
// (a lower-cased copy of every title, eight packed code units) side by side with the packed
// keys it uses now, on the same entries.
struct PreviousKey {
    // The fields are compared in this order; the index serves only to separate equal titles.
    bool favorite = false;
    quint64 prefix[2] = {0, 0};
    QString title;
    qsizetype index = 0;
};

// Packs four UTF-16 units with the first one on top, so comparing the numbers compares the text.
// Places past the end are 0, which sorts the shorter text first: "ab" gives 0x0061006200000000,
// below 0x0061006200630000 for "abc".
quint64 previousPacked(const QString& text, qsizetype from) {
    quint64 packed = 0;
    for (qsizetype i = from; i < from + 4; ++i)
        packed = (packed << 16) | (i < text.size() ? text.at(i).unicode() : 0u);
    return packed;
}

void BM_AlphabeticalOrder_PreviousKeys(benchmark::State& state) {
    const QList<VaultEntry> entries = generatedEntries(static_cast<int>(state.range(0)));
    // Building the keys is timed together with the sort, as the lower-cased copies are part of
    // this method's cost.
    for (auto _ : state) {
        std::vector<PreviousKey> keys;
        keys.reserve(static_cast<size_t>(entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            PreviousKey key;
            key.favorite = entries.at(i).favorite;
            key.index = i;
            key.title = lowerCased(entries.at(i).title);
            // Both prefixes are cut from the lower-cased title, so it must be set before them.
            key.prefix[0] = previousPacked(key.title, 0);
            key.prefix[1] = previousPacked(key.title, 4);
            keys.push_back(std::move(key));
        }
        // "bank mail 12" and "bank musik 7" share "bank" and are decided by " mai" against " mus".
        // "bank mail 12" and "bank mail 7" agree in all eight units and need the full comparison,
        // where "1" comes before "7".
        std::sort(keys.begin(), keys.end(), [](const PreviousKey& a, const PreviousKey& b) {
            if (a.favorite != b.favorite)
                return a.favorite;
            if (a.prefix[0] != b.prefix[0])
                return a.prefix[0] < b.prefix[0];
            if (a.prefix[1] != b.prefix[1])
                return a.prefix[1] < b.prefix[1];
            // Case was already removed, so this compares plain code units, the same order the
            // prefixes follow. The index settles equal titles, which makes the result unique
            // although std::sort is not stable.
            const int c = QString::compare(a.title, b.title, Qt::CaseSensitive);
            return c != 0 ? c < 0 : a.index < b.index;
        });
        benchmark::DoNotOptimize(keys.data());
    }
}

void BM_AlphabeticalOrder_PackedKeys(benchmark::State& state) {
    const QList<VaultEntry> entries = generatedEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<detail::SortKey> keys;
        // One helper serves all keys of an iteration and lives until after the sort. It is created
        // inside the loop, so its cost counts too.
        detail::LoweredTitles lowered;
        keys.reserve(static_cast<size_t>(entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i)
            keys.push_back(detail::sortKeyOf(entries.at(i), SortMode::alphabetical, i, lowered));
        detail::sortKeys(keys, SortMode::alphabetical);
        benchmark::DoNotOptimize(keys.data());
    }
}

// The references are built once, before the timing, and all name the same vault, so the repeats
// are found within one vault.
void BM_ReusedPasswordEntryIds(benchmark::State& state) {
    QList<VaultEntryRef> refs;
    for (const auto& e : generatedEntries(static_cast<int>(state.range(0))))
        refs.append(VaultEntryRef{e, QStringLiteral("v"), QStringLiteral("Tresor"), false});
    for (auto _ : state)
        benchmark::DoNotOptimize(reusedPasswordEntryIds(refs));
}

}  // namespace

// The arguments are the two list sizes that the time goals name. The times are only reported;
// exceeding a goal does not fail the run.
BENCHMARK(BM_FilterAndSort_EmptyQuery)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAndSort_TypicalQuery)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAndSort_EmptyQueryLastModified)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAndSort_NoMatchQuery)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAndSort_Typing)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
// Reported in microseconds, since a repeated call is expected to take far less than a full filter
// and sort.
BENCHMARK(BM_FilterAndSort_MemoHit)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphabeticalOrder_PreviousKeys)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphabeticalOrder_PackedKeys)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedPasswordEntryIds)->Arg(10'000)->Unit(benchmark::kMillisecond);

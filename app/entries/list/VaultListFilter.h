#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/entries/list/LowerCase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace lockmere {

// The category value that stands for "only favourites".
inline const QString kFavoritesCategory = QStringLiteral("__favorites__");

// How the vault list orders its rows (always favourites first).
enum class SortMode { alphabetical, lastModified, created };

struct SortModeInfo {
    SortMode mode;
    const char* text;  // row text of the sort sheet (UTF-8)
};
inline constexpr std::array<SortModeInfo, 3> kSortModes{{
    {SortMode::alphabetical, "Alphabetisch"},
    {SortMode::lastModified, "Zuletzt bearbeitet"},
    {SortMode::created, "Erstellungsdatum"},
}};
QString sortModeText(SortMode mode);

// True when the lower-cased text of one searched field contains `lowerQuery`: title, username,
// e-mail, website, category, tags, custom-field labels and the values of visible custom fields.
// Notes and the password are never searched.
bool entryMatchesQuery(const VaultEntry& entry, const QString& lowerQuery);

// Favourites first; then the lower-cased title by UTF-16 code units (ascending), or the
// modification or creation time (newest first). Negative, zero or positive like strcmp.
int compareEntries(const VaultEntry& a, const VaultEntry& b, SortMode mode);

// The rows one filter run produced: a snapshot of the source list and the chosen order. Cheap
// to keep: the snapshot shares the source's storage until the source changes.
template <typename Item>
class FilteredRows {
public:
    FilteredRows(QList<Item> source, std::vector<qsizetype> order)
        : source_(std::move(source)), order_(std::move(order)) {}

    qsizetype size() const { return static_cast<qsizetype>(order_.size()); }
    bool isEmpty() const { return order_.empty(); }
    const Item& at(qsizetype row) const { return source_.at(order_[static_cast<size_t>(row)]); }

private:
    QList<Item> source_;
    std::vector<qsizetype> order_;
};

template <typename Item>
using RowsPtr = std::shared_ptr<const FilteredRows<Item>>;

// The last filter run: its inputs and its result. A run with equal inputs over a source with
// the same entries in the same order (entry equality: id, modification time, favourite flag)
// returns the very same result object, which is how the list keeps the rows it has loaded.
// The source is kept as a snapshot because the vault service changes its entry list in place.
struct FilterMemo {
    std::optional<std::type_index> itemType;
    std::shared_ptr<const void> source;  // QList<Item>
    QString query;
    std::optional<QString> category;
    QStringList tags;
    SortMode sortMode = SortMode::alphabetical;
    bool applyCategory = false;
    std::shared_ptr<const void> result;  // FilteredRows<Item>
    // Every entry of `sortedSource` in display order for `sortedMode`: typing in the search
    // field then only filters that order instead of lower-casing and sorting again.
    std::optional<std::type_index> sortedType;
    std::shared_ptr<const void> sortedSource;  // QList<Item>
    SortMode sortedMode = SortMode::alphabetical;
    std::shared_ptr<const std::vector<qsizetype>> sortedOrder;
};

// What the vault list filters by, and the memo of the last run. Held only in memory.
struct VaultListFilterState {
    QString query;                    // as the search bar reported it, not trimmed
    std::optional<QString> category;  // kFavoritesCategory for the favourites
    QStringList selectedTags;         // no duplicates, in the order they were chosen
    SortMode sortMode = SortMode::alphabetical;
    FilterMemo memo;

    bool filtersActive() const { return !query.isEmpty() || category.has_value() || !selectedTags.isEmpty(); }
};

namespace detail {

// One entry's place in an order, small and trivially copied so that sorting moves no texts:
// four numbers compared in turn, then (alphabetical order) the rest of the title, then the
// stored order. Alphabetical: the lower-cased title's first 16 code units packed four to a
// number (nearly every comparison ends there); by time: the time, newest first.
struct SortKey {
    quint64 order[4] = {0, 0, 0, 0};
    // The title: the entry's own (lower-cased unit by unit while comparing) or, for the rare
    // title whose lower case is not unit by unit, an already lower-cased copy.
    const QChar* title = nullptr;
    qint32 length = 0;
    qint32 index = 0;
    bool favorite = false;
    bool lowered = false;
};

// Keeps the lower-cased copies SortKeys point to.
using LoweredTitles = std::vector<QString>;

// `lowered` receives a lower-cased copy where the key needs one; `entry` and it must outlive
// the key.
SortKey sortKeyOf(const VaultEntry& entry, SortMode mode, qsizetype index, LoweredTitles& lowered);

bool keepsEntry(const VaultEntry& entry, const VaultListFilterState& state, const QString& lowerQuery,
                bool applyCategory);
void sortKeys(std::vector<SortKey>& keys, SortMode mode);
bool sameTagSet(const QStringList& a, const QStringList& b);

}  // namespace detail

// The rows to show: `items` narrowed by category (when `applyCategory`), tags and query, then
// sorted. `entryOf(item)` yields the item's VaultEntry. The caller's list is never reordered.
template <typename Item, typename EntryOf>
RowsPtr<Item> filterAndSortEntries(VaultListFilterState& state, const QList<Item>& items, EntryOf entryOf,
                                   bool applyCategory = true) {
    static_assert(std::is_reference_v<std::invoke_result_t<EntryOf, const Item&>>,
                  "sort keys point into the entries: entryOf must not return a copy");
    FilterMemo& memo = state.memo;
    if (memo.result && memo.itemType == std::type_index(typeid(Item)) && memo.query == state.query &&
        memo.category == state.category && memo.sortMode == state.sortMode && memo.applyCategory == applyCategory &&
        detail::sameTagSet(memo.tags, state.selectedTags) &&
        *std::static_pointer_cast<const QList<Item>>(memo.source) == items)
        return std::static_pointer_cast<const FilteredRows<Item>>(memo.result);

    const QString lowerQuery = lowerCased(state.query);
    std::vector<char> kept(static_cast<size_t>(items.size()), 0);
    qsizetype keptCount = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (detail::keepsEntry(entryOf(items.at(i)), state, lowerQuery, applyCategory)) {
            kept[static_cast<size_t>(i)] = 1;
            ++keptCount;
        }
    }
    auto snapshot = std::make_shared<const QList<Item>>(items);
    const bool haveOrder = memo.sortedOrder && memo.sortedType == std::type_index(typeid(Item)) &&
                           memo.sortedMode == state.sortMode &&
                           *std::static_pointer_cast<const QList<Item>>(memo.sortedSource) == items;
    std::vector<qsizetype> order;
    order.reserve(static_cast<size_t>(keptCount));
    if (haveOrder || keptCount * 2 >= items.size()) {
        // Most entries stay: sort them all once and keep that order for the following runs.
        if (!haveOrder) {
            std::vector<detail::SortKey> keys;
            detail::LoweredTitles lowered;
            keys.reserve(static_cast<size_t>(items.size()));
            for (qsizetype i = 0; i < items.size(); ++i)
                keys.push_back(detail::sortKeyOf(entryOf(items.at(i)), state.sortMode, i, lowered));
            detail::sortKeys(keys, state.sortMode);
            auto all = std::make_shared<std::vector<qsizetype>>();
            all->reserve(keys.size());
            for (const auto& key : keys)
                all->push_back(key.index);
            memo.sortedType = std::type_index(typeid(Item));
            memo.sortedSource = snapshot;
            memo.sortedMode = state.sortMode;
            memo.sortedOrder = std::move(all);
        }
        for (const qsizetype index : *memo.sortedOrder)
            if (kept[static_cast<size_t>(index)])
                order.push_back(index);
    } else {
        std::vector<detail::SortKey> keys;
        detail::LoweredTitles lowered;
        keys.reserve(static_cast<size_t>(keptCount));
        for (qsizetype i = 0; i < items.size(); ++i)
            if (kept[static_cast<size_t>(i)])
                keys.push_back(detail::sortKeyOf(entryOf(items.at(i)), state.sortMode, i, lowered));
        detail::sortKeys(keys, state.sortMode);
        for (const auto& key : keys)
            order.push_back(key.index);
    }
    auto rows = std::make_shared<const FilteredRows<Item>>(items, std::move(order));

    memo.itemType = std::type_index(typeid(Item));
    memo.source = snapshot;
    memo.query = state.query;
    memo.category = state.category;
    memo.tags = state.selectedTags;
    memo.sortMode = state.sortMode;
    memo.applyCategory = applyCategory;
    memo.result = rows;
    return rows;
}

}  // namespace lockmere

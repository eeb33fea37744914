#include "app/entries/list/VaultListFilter.h"

#include "app/entries/list/LowerCase.h"

#include <cstring>

namespace lockmere {

QString sortModeText(SortMode mode) {
    for (const auto& info : kSortModes)
        if (info.mode == mode)
            return QString::fromUtf8(info.text);
    return {};
}

namespace {

bool lowerContains(const QString& text, const QString& lowerQuery) { return lowerCasedContains(text, lowerQuery); }

bool lowerContains(const std::optional<QString>& text, const QString& lowerQuery) {
    return text && lowerContains(*text, lowerQuery);
}

}  // namespace

bool entryMatchesQuery(const VaultEntry& entry, const QString& lowerQuery) {
    if (lowerContains(entry.title, lowerQuery) || lowerContains(entry.username, lowerQuery) ||
        lowerContains(entry.email, lowerQuery) || lowerContains(entry.website, lowerQuery) ||
        lowerContains(entry.category, lowerQuery))
        return true;
    for (const auto& tag : entry.tags)
        if (lowerContains(tag, lowerQuery))
            return true;
    for (const auto& field : entry.customFields) {
        if (lowerContains(field.label, lowerQuery))
            return true;
        if (!field.hidden && lowerContains(field.value, lowerQuery))
            return true;
    }
    return false;
}

int compareEntries(const VaultEntry& a, const VaultEntry& b, SortMode mode) {
    if (a.favorite != b.favorite)
        return a.favorite ? -1 : 1;
    switch (mode) {
        case SortMode::alphabetical:
            return QString::compare(lowerCased(a.title), lowerCased(b.title), Qt::CaseSensitive);
        case SortMode::lastModified:
            return a.modifiedAt == b.modifiedAt ? 0 : (a.modifiedAt > b.modifiedAt ? -1 : 1);
        case SortMode::created:
            return a.createdAt == b.createdAt ? 0 : (a.createdAt > b.createdAt ? -1 : 1);
    }
    return 0;
}

namespace detail {

namespace {

inline char16_t unitOf(const SortKey& key, qsizetype i) {
    const char16_t u = key.title[i].unicode();
    return key.lowered ? u : lowerUnit(u);
}

constexpr qsizetype kPackedUnits = 16;

// Plain UTF-16 code-unit order of the lower-cased titles (what QString's operator< gives) from
// the first unit the packed prefix does not hold; the prefixes are equal. Negative, zero or
// positive.
int compareTitleRest(const SortKey& a, const SortKey& b) {
    const qsizetype n = std::min(a.length, b.length);
    for (qsizetype i = kPackedUnits; i < n; ++i) {
        const char16_t x = unitOf(a, i);
        const char16_t y = unitOf(b, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

}  // namespace

SortKey sortKeyOf(const VaultEntry& entry, SortMode mode, qsizetype index, LoweredTitles& lowered) {
    SortKey key;
    key.favorite = entry.favorite;
    key.index = static_cast<qint32>(index);
    // Newest first: the later the time, the smaller the number (sign bit flipped so that the
    // unsigned order is the signed one).
    const auto newestFirst = [](qint64 time) { return ~(quint64(time) ^ (quint64(1) << 63)); };
    switch (mode) {
        case SortMode::alphabetical: {
            const QString* title = &entry.title;
            if (lowersAsAWhole(entry.title)) {
                lowered.push_back(entry.title.toLower());
                title = &lowered.back();
                key.lowered = true;
            }
            key.title = title->constData();
            key.length = static_cast<qint32>(title->size());
            // Units [0, 16); a missing unit is 0, below every unit, as a shorter text sorts first.
            const qsizetype packed = std::min<qsizetype>(key.length, kPackedUnits);
            for (qsizetype i = 0; i < packed; ++i)
                key.order[i / 4] |= quint64(unitOf(key, i)) << (16 * (3 - i % 4));
            break;
        }
        case SortMode::lastModified:
            key.order[0] = newestFirst(entry.modifiedAt);
            break;
        case SortMode::created:
            key.order[0] = newestFirst(entry.createdAt);
            break;
    }
    return key;
}

bool keepsEntry(const VaultEntry& entry, const VaultListFilterState& state, const QString& lowerQuery,
                bool applyCategory) {
    if (applyCategory && state.category) {
        if (*state.category == kFavoritesCategory) {
            if (!entry.favorite)
                return false;
        } else if (entry.category != state.category) {
            return false;
        }
    }
    for (const auto& tag : state.selectedTags)
        if (!entry.tags.contains(tag))
            return false;
    return lowerQuery.isEmpty() || entryMatchesQuery(entry, lowerQuery);
}

void sortKeys(std::vector<SortKey>& keys, SortMode) {
    // Favourites first: each part is then sorted on its own. Equal titles or times keep their
    // stored order, so that a filtered run lists them as a filter of the full order does.
    const auto favoritesEnd = std::partition(keys.begin(), keys.end(), [](const SortKey& key) { return key.favorite; });
    const auto before = [](const SortKey& a, const SortKey& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.order[i] != b.order[i])
                return a.order[i] < b.order[i];
        }
        const int c = compareTitleRest(a, b);
        return c != 0 ? c < 0 : a.index < b.index;
    };
    std::sort(keys.begin(), favoritesEnd, before);
    std::sort(favoritesEnd, keys.end(), before);
}

bool sameTagSet(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    return std::all_of(b.begin(), b.end(), [&a](const QString& tag) { return a.contains(tag); });
}

}  // namespace detail

}  // namespace lockmere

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

// Plain UTF-16 code-unit order (what QString's operator< gives), four code units at a time:
// the comparison dominates the alphabetical sort. Negative, zero or positive.
int codeUnitsCompare(const QString& a, const QString& b) {
    const auto* pa = reinterpret_cast<const char16_t*>(a.constData());
    const auto* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Code units [from, from + 4) of `text` in one number whose order is theirs; a missing unit is
// 0, below every unit, as a shorter text sorts first.
quint64 packedUnits(const QString& text, qsizetype from) {
    quint64 packed = 0;
    for (qsizetype i = from; i < from + 4; ++i)
        packed = (packed << 16) | (i < text.size() ? text.at(i).unicode() : 0u);
    return packed;
}

}  // namespace

SortKey sortKeyOf(const VaultEntry& entry, SortMode mode, qsizetype index) {
    SortKey key;
    key.favorite = entry.favorite;
    key.index = index;
    switch (mode) {
        case SortMode::alphabetical:
            key.title = lowerCased(entry.title);
            key.prefix[0] = packedUnits(key.title, 0);
            key.prefix[1] = packedUnits(key.title, 4);
            break;
        case SortMode::lastModified:
            key.time = entry.modifiedAt;
            break;
        case SortMode::created:
            key.time = entry.createdAt;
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

void sortKeys(std::vector<SortKey>& keys, SortMode mode) {
    if (mode == SortMode::alphabetical) {
        // Equal titles keep their stored order, so that a filtered run lists them as a
        // filter of the full order does.
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            if (a.favorite != b.favorite)
                return a.favorite;
            if (a.prefix[0] != b.prefix[0])
                return a.prefix[0] < b.prefix[0];
            if (a.prefix[1] != b.prefix[1])
                return a.prefix[1] < b.prefix[1];
            const int c = codeUnitsCompare(a.title, b.title);
            return c != 0 ? c < 0 : a.index < b.index;
        });
    } else {
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            if (a.favorite != b.favorite)
                return a.favorite;
            if (a.time != b.time)
                return a.time > b.time;
            return a.index < b.index;
        });
    }
}

bool sameTagSet(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    return std::all_of(b.begin(), b.end(), [&a](const QString& tag) { return a.contains(tag); });
}

}  // namespace detail

}  // namespace lockmere

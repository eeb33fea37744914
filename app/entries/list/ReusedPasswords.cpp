#include "app/entries/list/ReusedPasswords.h"

#include <QHash>

#include <vector>

namespace lockmere {

namespace {

template <typename Item, typename EntryOf>
QSet<QString> reusedIdsAmong(const QList<Item>& items, EntryOf entryOf) {
    // One group of ids per distinct password, found through a hash map so that large vaults
    // stay linear. The map keys share the entries' strings (no extra copies of the secrets).
    QHash<QString, qsizetype> groupOf;
    std::vector<QStringList> groups;
    for (const Item& item : items) {
        const VaultEntry& entry = entryOf(item);
        const auto& password = entry.password;
        if (!password || password->isEmpty())
            continue;
        auto it = groupOf.constFind(*password);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(*password, static_cast<qsizetype>(groups.size()));
            groups.emplace_back();
        }
        groups[static_cast<size_t>(*it)].append(entry.id);
    }
    QSet<QString> reused;
    for (const auto& ids : groups)
        if (ids.size() >= 2)
            for (const auto& id : ids)
                reused.insert(id);
    return reused;
}

}  // namespace

QSet<QString> reusedPasswordEntryIds(const QList<VaultEntryRef>& visibleEntries) {
    return reusedIdsAmong(visibleEntries, [](const VaultEntryRef& ref) -> const VaultEntry& { return ref.entry; });
}

QSet<QString> reusedPasswordEntryIds(const QList<VaultEntry>& entries) {
    return reusedIdsAmong(entries, [](const VaultEntry& entry) -> const VaultEntry& { return entry; });
}

}  // namespace lockmere

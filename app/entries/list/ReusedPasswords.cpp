#include "app/entries/list/ReusedPasswords.h"

#include <QHash>

#include <vector>

namespace lockmere {

QSet<QString> reusedPasswordEntryIds(const QList<VaultEntryRef>& visibleEntries) {
    // One group of ids per distinct password, found through a hash map so that large vaults
    // stay linear. The map keys share the entries' strings (no extra copies of the secrets).
    QHash<QString, qsizetype> groupOf;
    std::vector<QStringList> groups;
    for (const auto& ref : visibleEntries) {
        const auto& password = ref.entry.password;
        if (!password || password->isEmpty())
            continue;
        auto it = groupOf.constFind(*password);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(*password, static_cast<qsizetype>(groups.size()));
            groups.emplace_back();
        }
        groups[static_cast<size_t>(*it)].append(ref.entry.id);
    }
    QSet<QString> reused;
    for (const auto& ids : groups)
        if (ids.size() >= 2)
            for (const auto& id : ids)
                reused.insert(id);
    return reused;
}

}  // namespace lockmere

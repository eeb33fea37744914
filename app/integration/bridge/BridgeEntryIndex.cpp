#include "app/integration/bridge/BridgeEntryIndex.h"

#include "app/core/model/EntryDomain.h"
#include "app/core/vault/EntrySecrets.h"
#include "app/integration/bridge/DomainMatch.h"

#include <algorithm>

namespace lockmere {

BridgeEntryIndex::BridgeEntryIndex(QList<VaultEntryRef> entries) : entries_(std::move(entries)) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const VaultEntry& entry = entries_[i].entry;
        if (!firstById_.contains(entry.id))  // one id in two vaults: the first one answers
            firstById_.insert(entry.id, i);
        const std::optional<QString> host = entryDomain(entry);
        if (!host)
            continue;
        const QString normal = normalizedDomain(*host);
        if (normal.isEmpty())
            continue;
        byHost_[normal].append(i);
        bySuffix_[normal].append(i);
        for (qsizetype dot = normal.indexOf(u'.'); dot >= 0; dot = normal.indexOf(u'.', dot + 1))
            bySuffix_[normal.mid(dot + 1)].append(i);
    }
}

BridgeEntryIndex::~BridgeEntryIndex() { wipeEntrySecrets(entries_); }

QList<const VaultEntryRef*> BridgeEntryIndex::matching(const QString& domain) const {
    const QString wanted = normalizedDomain(domain);
    if (wanted.isEmpty())
        return {};
    // Hosts equal to the domain or below it, then hosts the domain lies below.
    QList<qsizetype> positions = bySuffix_.value(wanted);
    for (qsizetype dot = wanted.indexOf(u'.'); dot >= 0; dot = wanted.indexOf(u'.', dot + 1)) {
        const auto it = byHost_.constFind(wanted.mid(dot + 1));
        if (it != byHost_.constEnd())
            positions.append(*it);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QList<const VaultEntryRef*> result;
    result.reserve(positions.size());
    for (qsizetype i : positions)
        result.append(&entries_[i]);
    return result;
}

const VaultEntryRef* BridgeEntryIndex::firstWithId(const QString& id) const {
    const auto it = firstById_.constFind(id);
    return it == firstById_.constEnd() ? nullptr : &entries_[*it];
}

}  // namespace lockmere

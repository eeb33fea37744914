/*
 * Answers domain and id lookups over a fixed list of entries through hash maps that hold positions
 * in entries_, not copies. The constructor reduces each entry's domain to a host and its site and
 * files the position under the host and its parent suffixes down to the site. A domain lookup then
 * combines entries at or below the wanted host with those above it, and uses sites_ to discard
 * hits from another site.
 */
#include "app/integration/bridge/BridgeEntryIndex.h"

#include "app/core/model/EntryDomain.h"
#include "app/core/vault/EntrySecrets.h"
#include "app/integration/bridge/DomainMatch.h"

#include <algorithm>

namespace lockmere {

BridgeEntryIndex::BridgeEntryIndex(QList<VaultEntryRef> entries) : entries_(std::move(entries)) {
    sites_.resize(entries_.size());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const VaultEntry& entry = entries_[i].entry;
        if (!firstById_.contains(entry.id))  // one id in two vaults: the first one answers
            firstById_.insert(entry.id, i);
        const std::optional<QString> domain = entryDomain(entry);
        const std::optional<SiteHost> host = domain ? siteHost(*domain) : std::nullopt;
        if (!host)
            continue;
        sites_[i] = host->site;
        byHost_[host->host].append(i);
        bySuffix_[host->host].append(i);
        // The size test stops at the site: login.example.com with site example.com is also filed
        // under example.com (11 characters, equal to the site) but not under com.
        for (qsizetype dot = host->host.indexOf(u'.'); dot >= 0 && host->host.size() - dot - 1 >= host->site.size();
             dot = host->host.indexOf(u'.', dot + 1))
            bySuffix_[host->host.mid(dot + 1)].append(i);
    }
}

BridgeEntryIndex::~BridgeEntryIndex() { wipeEntrySecrets(entries_); }

QList<const VaultEntryRef*> BridgeEntryIndex::matching(const QString& domain) const {
    const std::optional<SiteHost> wanted = siteHost(domain);
    if (!wanted)
        return {};
    // Hosts equal to the domain or below it, then hosts the domain lies below, all in its site.
    QList<qsizetype> positions = bySuffix_.value(wanted->host);
    for (qsizetype dot = wanted->host.indexOf(u'.'); dot >= 0 && wanted->host.size() - dot - 1 >= wanted->site.size();
         dot = wanted->host.indexOf(u'.', dot + 1)) {
        const auto it = byHost_.constFind(wanted->host.mid(dot + 1));
        if (it != byHost_.constEnd())
            positions.append(*it);
    }
    positions.removeIf([&](qsizetype i) { return sites_[i] != wanted->site; });
    // Ascending positions restore the order of entries_, and std::unique needs equal positions
    // side by side.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QList<const VaultEntryRef*> result;
    result.reserve(positions.size());
    // The pointers lead into entries_, so callers must not keep them beyond the index's life.
    for (qsizetype i : positions)
        result.append(&entries_[i]);
    return result;
}

const VaultEntryRef* BridgeEntryIndex::firstWithId(const QString& id) const {
    const auto it = firstById_.constFind(id);
    return it == firstById_.constEnd() ? nullptr : &entries_[*it];
}

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultEntryRef.h"

#include <QHash>
#include <QList>
#include <QString>

namespace lockmere {

// The visible entries as the bridge last read them, with their hosts indexed by every label
// suffix within their site, so that a domain lookup costs a few hash probes instead of a pass
// over the vault. Rebuilt whenever the vault service announces a change; dropped on lock.
class BridgeEntryIndex {
public:
    BridgeEntryIndex() = default;
    explicit BridgeEntryIndex(QList<VaultEntryRef> entries);
    // Dropped after the vault service has wiped its own copies (a lock): the index then holds
    // the last ones and overwrites their secret texts.
    ~BridgeEntryIndex();
    BridgeEntryIndex(BridgeEntryIndex&&) = default;
    BridgeEntryIndex& operator=(BridgeEntryIndex&&) = default;

    const QList<VaultEntryRef>& entries() const { return entries_; }

    // The entries whose host matches `domain` (see `domainMatches`), in the order of `entries`.
    QList<const VaultEntryRef*> matching(const QString& domain) const;
    // The first entry with this id, or none.
    const VaultEntryRef* firstWithId(const QString& id) const;

private:
    QList<VaultEntryRef> entries_;
    // The site of each entry's host; empty for an entry without one.
    QList<QString> sites_;
    // Every label suffix of a comparable host that still lies within its site (the host itself
    // included) -> entry positions.
    QHash<QString, QList<qsizetype>> bySuffix_;
    // Comparable host -> entry positions.
    QHash<QString, QList<qsizetype>> byHost_;
    QHash<QString, qsizetype> firstById_;
};

}  // namespace lockmere

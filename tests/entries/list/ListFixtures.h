#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lockmere::test {

// An entry with a fixed id and fixed times; `tweak` sets whatever else a case needs.
inline VaultEntry listEntry(const QString& id, const QString& title,
                            const std::function<void(VaultEntry&)>& tweak = {}) {
    VaultEntry entry = VaultEntry::create({.id = id, .title = title, .createdAt = 1000, .modifiedAt = 1000});
    if (tweak)
        tweak(entry);
    return entry;
}

inline QList<VaultEntryRef> refsOf(const QList<VaultEntry>& entries, const QString& vaultId,
                                   const QString& vaultName = {}, bool firm = false) {
    QList<VaultEntryRef> refs;
    for (const auto& e : entries)
        refs.append(VaultEntryRef{e, vaultId, vaultName.isEmpty() ? vaultId : vaultName, firm});
    return refs;
}

// Ids of a row list, in row order.
template <typename Rows, typename EntryOf>
QStringList idsOf(const Rows& rows, EntryOf entryOf) {
    QStringList ids;
    for (qsizetype i = 0; i < rows.size(); ++i)
        ids.append(entryOf(rows.at(i)).id);
    return ids;
}

inline const VaultEntry& self(const VaultEntry& e) { return e; }
inline const VaultEntry& entryOfRef(const VaultEntryRef& r) { return r.entry; }

}  // namespace lockmere::test

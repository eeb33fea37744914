#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/core/storage/VaultRecord.h"
#include "app/entries/list/VaultListFilter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// What the vault list takes from the vault service at every change notification. The tab
// rebuilds only when these differ from the previous ones. The visible entries are filled only
// when the list groups them by vault: else it shows the current vault alone, whose entries are
// `entries` (a second list of entry records would cost 8 MB for 10,000 entries).
struct VaultListInputs {
    std::optional<VaultRecord> currentRecord;
    bool hasData = false;                 // the current vault is unlocked with decrypted data
    QStringList tags;                     // VaultData::allTags of the current vault
    QStringList categories;               // the current vault's categories
    QList<VaultEntry> entries;            // the current vault's entries, in stored order
    QList<VaultEntryRef> visibleEntries;  // the entries of every visible vault, when grouped
    QList<VaultRecord> records;           // the registry, in its order
    QStringList visibleVaultIds;          // shown vaults, in selection order
    QSet<QString> unlockedVaultIds;       // vaults whose entries can be shown

    bool isVaultVisible(const QString& id) const { return visibleVaultIds.contains(id); }
    bool isVaultUnlocked(const QString& id) const { return unlockedVaultIds.contains(id); }
    std::optional<QString> currentVaultId() const {
        return currentRecord ? std::optional<QString>(currentRecord->id) : std::nullopt;
    }

    // Lists compare element by element with the entries' equality (id, modification time,
    // favourite flag), so an edit or a favourite toggle counts as a change.
    bool operator==(const VaultListInputs&) const = default;
};

inline bool vaultListInputsChanged(const VaultListInputs& previous, const VaultListInputs& next) {
    return !(previous == next);
}

// Grouped by vault when the list shows a vault other than the current one: more than one
// vault visible, or exactly one that is not the current vault (and more than one registered).
bool isGroupedByVault(const VaultListInputs& inputs);

// Rows of the flat view: the current vault's entries (the favourites or one category when one
// is chosen), filtered and sorted. Empty without decrypted data.
RowsPtr<VaultEntry> flatListEntries(VaultListFilterState& state, const VaultListInputs& inputs);

// Rows of the grouped view: the visible entries of all vaults, filtered and sorted.
RowsPtr<VaultEntryRef> groupedListEntries(VaultListFilterState& state, const VaultListInputs& inputs);

// Ids of the entries the list can show whose password another of them shares: among the
// visible entries of all vaults when grouped, else among the current vault's when it is shown.
QSet<QString> reusedPasswordIdsOf(const VaultListInputs& inputs);

// New lists in stored order: the favourites, and the entries of one category (exact name).
QList<VaultEntry> favoriteEntries(const QList<VaultEntry>& entries);
QList<VaultEntry> entriesInCategory(const QList<VaultEntry>& entries, const QString& name);

}  // namespace lockmere

/*
 * Decides whether the vault list shows one vault or several, and turns a snapshot of inputs into
 * filtered, sorted rows. The flat and grouped paths both end in filterAndSortEntries and share the
 * one memo in the passed filter state; the reused-password ids follow the same grouping decision.
 */
#include "app/entries/list/VaultListInputs.h"

#include "app/entries/list/ReusedPasswords.h"

namespace lockmere {

bool isGroupedByVault(const VaultListInputs& inputs) {
    if (inputs.records.size() <= 1)
        return false;
    if (inputs.visibleVaultIds.size() > 1)
        return true;
    if (inputs.visibleVaultIds.isEmpty())
        return false;
    // With current vault A, a sole visible B groups and a sole visible A stays flat. Without a
    // current vault the optional is empty, compares unequal and the list groups.
    return inputs.visibleVaultIds.first() != inputs.currentVaultId();
}

RowsPtr<VaultEntry> flatListEntries(VaultListFilterState& state, const VaultListInputs& inputs) {
    const auto self = [](const VaultEntry& e) -> const VaultEntry& { return e; };
    // Filtering an empty list still yields a non-null result, so callers can ask its size without
    // a check.
    if (!inputs.hasData)
        return filterAndSortEntries(state, QList<VaultEntry>{}, self, false);
    // Category narrowing happens before the filter, hence applyCategory is false; the memo
    // compares contents, so a freshly built list can still hit it.
    if (state.category == kFavoritesCategory)
        return filterAndSortEntries(state, favoriteEntries(inputs.entries), self, false);
    if (state.category)
        return filterAndSortEntries(state, entriesInCategory(inputs.entries, *state.category), self, false);
    return filterAndSortEntries(state, inputs.entries, self, false);
}

RowsPtr<VaultEntryRef> groupedListEntries(VaultListFilterState& state, const VaultListInputs& inputs) {
    return filterAndSortEntries(
        state, inputs.visibleEntries, [](const VaultEntryRef& r) -> const VaultEntry& { return r.entry; }, true);
}

QSet<QString> reusedPasswordIdsOf(const VaultListInputs& inputs) {
    if (isGroupedByVault(inputs))
        return reusedPasswordEntryIds(inputs.visibleEntries);
    const std::optional<QString> current = inputs.currentVaultId();
    if (!inputs.hasData || !current || !inputs.isVaultVisible(*current))
        return {};
    return reusedPasswordEntryIds(inputs.entries);
}

QList<VaultEntry> favoriteEntries(const QList<VaultEntry>& entries) {
    QList<VaultEntry> result;
    for (const auto& e : entries)
        if (e.favorite)
            result.append(e);
    return result;
}

QList<VaultEntry> entriesInCategory(const QList<VaultEntry>& entries, const QString& name) {
    QList<VaultEntry> result;
    for (const auto& e : entries)
        if (e.category == name)
            result.append(e);
    return result;
}

}  // namespace lockmere

/*
 * Answers which vault is current and which vaults are shown from one list of rows, searching by id
 * on each call instead of keeping a pointer to a row. The current vault is looked up in the list
 * first, then in a separately kept row that loading and selecting maintain. The shown vaults are a
 * list of ids of their own, and while it is empty the current vault stands in for it.
 */
#include "app/core/vault/VaultSelection.h"

#include <utility>

namespace lockmere {

const VaultRecord* VaultSelection::listed(const QString& id) const {
    for (const VaultRecord& record : records_) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

void VaultSelection::setRecords(QList<VaultRecord> records) {
    // A current vault that the new registry no longer lists keeps the row it had.
    std::optional<VaultRecord> before = currentRecord();
    // The copy above has to come first: current() may point into records_, and the old row is gone
    // after this move.
    records_ = std::move(records);
    // With rows A and B and B current, loading only A keeps B's old row; a later load that lists B
    // again drops it.
    if (currentId_ && !listed(*currentId_))
        unlisted_ = std::move(before);
    else
        unlisted_.reset();
}

std::optional<VaultRecord> VaultSelection::find(const QString& id) const {
    if (const VaultRecord* record = listed(id))
        return *record;
    return std::nullopt;
}

void VaultSelection::update(const VaultRecord& record) {
    for (VaultRecord& row : records_) {
        if (row.id == record.id)
            row = record;
    }
    if (unlisted_ && unlisted_->id == record.id)
        unlisted_ = record;
}

const VaultRecord* VaultSelection::current() const {
    if (!currentId_)
        return nullptr;
    if (const VaultRecord* record = listed(*currentId_))
        return record;
    return unlisted_ ? &*unlisted_ : nullptr;
}

std::optional<VaultRecord> VaultSelection::currentRecord() const {
    if (const VaultRecord* record = current())
        return *record;
    return std::nullopt;
}

bool VaultSelection::isCurrent(const QString& id) const {
    const VaultRecord* record = current();
    return record && record->id == id;
}

void VaultSelection::select(const std::optional<VaultRecord>& record) {
    unlisted_.reset();
    if (!record) {
        currentId_.reset();
        return;
    }
    // A listed vault is read from the rows (a copy handed in may be older than they are).
    currentId_ = record->id;
    if (!listed(record->id))
        unlisted_ = record;
}

QStringList VaultSelection::visibleVaultIds() const {
    if (!selected_.isEmpty())
        return selected_;
    if (const VaultRecord* record = current())
        return {record->id};
    return {};
}

bool VaultSelection::isVisible(const QString& vaultId) const {
    if (!selected_.isEmpty())
        return selected_.contains(vaultId);
    return isCurrent(vaultId);
}

void VaultSelection::setVisible(const QString& vaultId, bool visible) {
    const VaultRecord* record = current();
    // An empty list means the current vault alone, so that is written out before the change: with
    // A current, showing B gives [A, B], not [B].
    if (selected_.isEmpty() && record)
        selected_.append(record->id);
    if (visible) {
        if (!selected_.contains(vaultId))
            selected_.append(vaultId);
    } else {
        selected_.removeAll(vaultId);
        // Hiding the last shown vault brings the current one back: with A current, hiding B from
        // [B] gives [A], and hiding A from [A] leaves [A].
        if (selected_.isEmpty() && record)
            selected_.append(record->id);
    }
}

}  // namespace lockmere

/*
 * Serves one of two row lists to the view, flat or grouped, and reveals it a page at a time.
 * Setting one list drops the other, so whether grouped_ is null decides where rows are read from.
 * limit_ is the number of entry rows allowed to show; the spinner row exists only while that is
 * below the total, and its index is shownRows().
 */
#include "app/entries/list/EntryListModel.h"

namespace lockmere {

EntryListModel::EntryListModel(QObject* parent) : QAbstractListModel(parent) {}

qsizetype EntryListModel::totalRows() const {
    if (grouped_)
        return grouped_->size();
    return flat_ ? flat_->size() : 0;
}

void EntryListModel::setFlatRows(RowsPtr<VaultEntry> rows) {
    // Compares the pointers, not the entries: an equal list in a new object still resets the model
    // and goes back to the first page.
    if (!grouped_ && rows == flat_)
        return;
    beginResetModel();
    flat_ = std::move(rows);
    grouped_.reset();
    labelVaults_ = false;
    limit_ = kPageSize;
    endResetModel();
}

void EntryListModel::setGroupedRows(RowsPtr<VaultEntryRef> rows, bool labelVaults) {
    if (grouped_ && rows == grouped_ && labelVaults == labelVaults_)
        return;
    beginResetModel();
    // When only labelVaults changes, the pages already loaded stay. The comparison has to come
    // before rows is moved from.
    if (rows != grouped_)
        limit_ = kPageSize;
    grouped_ = std::move(rows);
    flat_.reset();
    labelVaults_ = labelVaults;
    endResetModel();
}

void EntryListModel::setReusedIds(QSet<QString> ids) {
    if (ids == reused_)
        return;
    reused_ = std::move(ids);
    // The ids change how rows look, not how many there are, so no reset is needed. Without rows
    // the last index would be -1.
    if (shownRows() > 0)
        emit dataChanged(index(0), index(static_cast<int>(shownRows()) - 1));
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(shownRows() + (hasSpinnerRow() ? 1 : 0));
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (isSpinnerRow(row))
        return role == SpinnerRole ? QVariant(true) : QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return entryAt(row).title;
        case RowKeyRole:
            return rowKey(row);
        case EntryIdRole:
            return entryAt(row).id;
        case VaultIdRole:
            return grouped_ ? QVariant(grouped_->at(row).vaultId) : QVariant();
        case SpinnerRole:
            return false;
        default:
            return {};
    }
}

void EntryListModel::loadMoreRows() {
    const qsizetype total = totalRows();
    const qsizetype before = shownRows();
    if (before >= total)
        return;
    // With 120 rows, the first call goes from 50 to 100 and inserts rows 50 to 99, pushing the
    // spinner to 100. The second removes the spinner at 100 and inserts rows 100 to 119.
    const qsizetype after = std::min(limit_ + kPageSize, total);
    if (after >= total) {
        // The last page: the spinner row leaves first, then the rest of the rows come in.
        beginRemoveRows({}, static_cast<int>(before), static_cast<int>(before));
        // limit_ is still the old one here, so only this flag makes rowCount() drop by one, as the
        // announced removal requires.
        hideSpinner_ = true;
        endRemoveRows();
    }
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
    limit_ = after;
    hideSpinner_ = false;
    endInsertRows();
}

const VaultEntry& EntryListModel::entryAt(int row) const { return grouped_ ? grouped_->at(row).entry : flat_->at(row); }

std::optional<VaultEntryRef> EntryListModel::refAt(int row) const {
    if (!grouped_)
        return std::nullopt;
    return grouped_->at(row);
}

std::optional<QString> EntryListModel::vaultLabelAt(int row) const {
    if (!grouped_ || !labelVaults_)
        return std::nullopt;
    const VaultEntryRef& ref = grouped_->at(row);
    return ref.isFirmVault ? QString::fromUtf8("🏢 ") + ref.vaultName : ref.vaultName;
}

bool EntryListModel::isReused(int row) const { return reused_.contains(entryAt(row).id); }

QString EntryListModel::rowKey(int row) const {
    if (grouped_) {
        const VaultEntryRef& ref = grouped_->at(row);
        // The vault id keeps keys distinct if two vaults hold entries with the same id.
        return ref.vaultId + QLatin1Char('_') + ref.entry.id;
    }
    return flat_->at(row).id;
}

EntryTileContent EntryListModel::contentAt(int row) const {
    return entryTileContent(entryAt(row), vaultLabelAt(row), isReused(row));
}

}  // namespace lockmere

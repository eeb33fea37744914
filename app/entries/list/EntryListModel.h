#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/entries/list/EntryTileContent.h"
#include "app/entries/list/VaultListFilter.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <optional>

namespace lockmere {

// The rows of the vault list, flat (entries of the current vault) or grouped (entries with
// their vault), paged: the first 50 rows, plus a spinner row at the end while more remain;
// `loadMoreRows` shows 50 more. A row list that is not the very same object as before starts
// again at 50 rows, so an unchanged filter result keeps what was loaded.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    enum Role {
        RowKeyRole = Qt::UserRole + 1,  // flat: the entry id; grouped: vault id + "_" + entry id
        EntryIdRole,
        VaultIdRole,
        SpinnerRole,  // true for the spinner row
    };

    explicit EntryListModel(QObject* parent = nullptr);

    void setFlatRows(RowsPtr<VaultEntry> rows);
    // `labelVaults`: rows carry their vault's name (more than one vault visible).
    void setGroupedRows(RowsPtr<VaultEntryRef> rows, bool labelVaults);
    void setReusedIds(QSet<QString> ids);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isGrouped() const { return grouped_ != nullptr; }
    qsizetype totalRows() const;
    qsizetype limit() const { return limit_; }
    qsizetype shownRows() const { return std::clamp<qsizetype>(limit_, 0, totalRows()); }
    bool hasSpinnerRow() const { return !hideSpinner_ && shownRows() < totalRows(); }
    bool isSpinnerRow(int row) const { return hasSpinnerRow() && row == shownRows(); }

    // Raises the limit by one page (at most to the number of rows).
    void loadMoreRows();

    // Row accessors; `row` must be a shown entry row.
    const VaultEntry& entryAt(int row) const;
    std::optional<VaultEntryRef> refAt(int row) const;  // grouped rows only
    std::optional<QString> vaultLabelAt(int row) const;
    bool isReused(int row) const;
    QString rowKey(int row) const;
    EntryTileContent contentAt(int row) const;

private:
    RowsPtr<VaultEntry> flat_;
    RowsPtr<VaultEntryRef> grouped_;
    bool labelVaults_ = false;
    QSet<QString> reused_;
    qsizetype limit_ = kPageSize;
    bool hideSpinner_ = false;  // only while the spinner row is being removed
};

}  // namespace lockmere

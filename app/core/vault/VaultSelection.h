#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// The registry rows as last loaded, which of them is the current vault and which vaults are
// shown together. Each row is held once: the current vault is named by its id and read from the
// rows, so a reload or a rename is seen at once. Only a current vault the registry does not list
// (the first vault before its row is written, or one whose row went away) keeps a row of its own.
class VaultSelection {
public:
    const QList<VaultRecord>& records() const { return records_; }
    // Takes a newly loaded registry over; the current vault stays the current one.
    void setRecords(QList<VaultRecord> records);
    std::optional<VaultRecord> find(const QString& id) const;
    // Replaces the row with `record`'s id (listed or the current unlisted one); nothing else when
    // there is none.
    void update(const VaultRecord& record);

    // The current vault's row, valid until the rows change; null when none is selected.
    const VaultRecord* current() const;
    std::optional<VaultRecord> currentRecord() const;
    bool isCurrent(const QString& id) const;
    // Makes `record` the current vault (none: no vault selected).
    void select(const std::optional<VaultRecord>& record);

    // The shown vaults in selection order; only the current vault when nothing is selected.
    QStringList visibleVaultIds() const;
    const QStringList& selectedVaultIds() const { return selected_; }
    bool isVisible(const QString& vaultId) const;
    void setVisible(const QString& vaultId, bool visible);

private:
    const VaultRecord* listed(const QString& id) const;

    QList<VaultRecord> records_;
    std::optional<QString> currentId_;
    std::optional<VaultRecord> unlisted_;
    QStringList selected_;
};

}  // namespace lockmere

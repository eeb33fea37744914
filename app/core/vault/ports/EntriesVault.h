#pragma once

#include "app/core/model/GeneratorConfig.h"
#include "app/core/model/GeneratorHistoryItem.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/ports/VaultPort.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// What the entry screens (list, detail and editor, one-time codes, generator, breach check) read
// of the vault core and do to it.
class EntriesVault : public VaultPort {
public:
    virtual bool isUnlockedWithData() const = 0;
    // The current vault's payload while it is open, else null.
    virtual const VaultData* data() const = 0;
    virtual const std::optional<QString>& path() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    virtual QList<VaultRecord> vaultRecords() const = 0;

    // The shown vaults and their entries; see `VaultService`.
    virtual QStringList visibleVaultIds() const = 0;
    virtual QList<VaultEntryRef> visibleEntries() const = 0;
    virtual bool isVaultUnlocked(const QString& vaultId) const = 0;
    virtual void setVaultVisible(const QString& vaultId, bool selected) = 0;
    virtual QCoro::Task<void> switchVault(VaultRecord record) = 0;

    // Changes of the current vault, queued, saved and announced; see `VaultService`.
    virtual QCoro::Task<VaultEntry> addEntry(VaultEntry entry) = 0;
    virtual QCoro::Task<void> updateEntry(VaultEntry entry) = 0;
    virtual QCoro::Task<void> deleteEntry(QString entryId) = 0;
    virtual QCoro::Task<void> restoreEntry(QString vaultId, VaultEntry entry) = 0;
    virtual QCoro::Task<void> setCategories(QStringList categories) = 0;
    virtual QCoro::Task<void> setDefaultGenerator(QString vaultId, GeneratorConfig config) = 0;
    virtual void addGeneratorHistory(const GeneratorHistoryItem& item) = 0;
    virtual void clearGeneratorHistory() = 0;
    virtual void onUserActivity() = 0;
};

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultSettings.h"
#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

class VaultOperations;

// What the settings tab shows of the vault service, read afresh on every notification.
struct SettingsSelection {
    std::optional<VaultRecord> current;
    QString vaultName;  // the current record's name, "Standard" without one
    int categoryCount = 0;
    int entryCount = 0;
    std::optional<VaultSettings> settings;  // none without vault data
    QList<VaultRecord> records;

    // The values the security rows name: the vault's own, else the defaults (5 min, 30 s).
    qint64 autoLockMinutes() const;
    qint64 clipboardClearSeconds() const;
};

SettingsSelection settingsSelection(const VaultOperations& vaults);

}  // namespace lockmere

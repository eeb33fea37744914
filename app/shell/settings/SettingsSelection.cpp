/*
 * Copies what the settings tab shows out of the vault service into one struct, so that its rows
 * are filled from a single reading.
 */
#include "app/shell/settings/SettingsSelection.h"

#include "app/shell/vaults/VaultOperations.h"

namespace lockmere {

qint64 SettingsSelection::autoLockMinutes() const {
    return settings ? settings->autoLockMinutes : VaultSettings().autoLockMinutes;
}

qint64 SettingsSelection::clipboardClearSeconds() const {
    return settings ? settings->clipboardClearSeconds : VaultSettings().clipboardClearSeconds;
}

SettingsSelection settingsSelection(const VaultOperations& vaults) {
    SettingsSelection selection;
    selection.current = vaults.currentRecord();
    selection.vaultName = selection.current ? selection.current->name : QStringLiteral("Standard");
    // Without vault data the counts stay 0 and the settings stay empty, which makes the two
    // getters above fall back to a default-constructed VaultSettings.
    if (const auto& data = vaults.data()) {
        selection.categoryCount = static_cast<int>(data->categories.size());
        selection.entryCount = static_cast<int>(data->entries.size());
        selection.settings = data->settings;
    }
    selection.records = vaults.vaultRecords();
    return selection;
}

}  // namespace lockmere

#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// What one row of the vault manager knows about its vault.
struct VaultTileState {
    bool current = false;
    bool unlocked = false;
    bool visible = false;
    bool shared = false;  // shared or company vault
    bool firm = false;
    int vaultCount = 0;
    std::optional<QString> backgroundError;

    static VaultTileState of(const VaultRecord& record, bool current, bool unlocked, bool visible, int vaultCount,
                             std::optional<QString> backgroundError);
};

struct VaultTileMenuItem {
    QString key;  // "rename", "share", "delete"
    QString label;
    bool operator==(const VaultTileMenuItem&) const = default;
};

// "Aktiv" for the current vault, else "Entsperrt" or "Gesperrt"; " • Geteilt" for shared and
// company vaults.
QString vaultTileStatusText(const VaultTileState& state);

// The subtitle: the status, and for a locked vault that is not the current one and whose
// background opening failed, a line break and the reason.
QString vaultTileSubtitle(const VaultTileState& state);
// Whether the subtitle carries the background error (it is then shown in red).
bool vaultTileShowsError(const VaultTileState& state);

// "Umbenennen" always, "Teilen" for the current vault, "Löschen" for a vault that is neither
// current nor a company vault while more than one vault exists.
QList<VaultTileMenuItem> vaultTileMenuItems(const VaultTileState& state);

// Texts of the sheet's flows.
QString vaultCreatedMessage(const QString& name, bool firm);
QString vaultDeletedMessage(const QString& name);
QString deleteVaultQuestion(const QString& name);

}  // namespace lockmere

/*
 * Turns the facts known about one vault into what its tile shows and offers. The caller takes a
 * snapshot with VaultTileState::of, and the status, subtitle and menu functions derive their
 * results from that snapshot alone. The message functions at the end need only a name.
 */
#include "app/shell/vaults/VaultTileModel.h"

namespace lockmere {

VaultTileState VaultTileState::of(const VaultRecord& record, bool current, bool unlocked, bool visible, int vaultCount,
                                  std::optional<QString> backgroundError) {
    VaultTileState state;
    state.current = current;
    state.unlocked = unlocked;
    state.visible = visible;
    // A company vault counts as shared even when its record does not say so.
    state.shared = record.isShared || record.isFirmVault;
    state.firm = record.isFirmVault;
    state.vaultCount = vaultCount;
    state.backgroundError = std::move(backgroundError);
    return state;
}

QString vaultTileStatusText(const VaultTileState& state) {
    // Current is tested first, so a current vault reads "Aktiv" whether or not it is unlocked.
    QString status = state.current    ? QStringLiteral("Aktiv")
                     : state.unlocked ? QStringLiteral("Entsperrt")
                                      : QStringLiteral("Gesperrt");
    if (state.shared)
        status += QStringLiteral(" • Geteilt");
    return status;
}

bool vaultTileShowsError(const VaultTileState& state) {
    // An error kept from an earlier attempt stays hidden once the vault is current or unlocked.
    return !state.current && !state.unlocked && state.backgroundError.has_value();
}

QString vaultTileSubtitle(const VaultTileState& state) {
    QString text = vaultTileStatusText(state);
    // A true result also guarantees that the optional holds a value to dereference.
    if (vaultTileShowsError(state))
        text += QLatin1Char('\n') + *state.backgroundError;
    return text;
}

QList<VaultTileMenuItem> vaultTileMenuItems(const VaultTileState& state) {
    QList<VaultTileMenuItem> items{{QStringLiteral("rename"), QStringLiteral("Umbenennen")}};
    if (state.current)
        items.append({QStringLiteral("share"), QStringLiteral("Teilen")});
    // With three vaults, a private one that is not current gets "rename" and "delete", while a
    // company one gets just "rename".
    if (!state.current && state.vaultCount > 1 && !state.firm)
        items.append({QStringLiteral("delete"), QStringLiteral("Löschen")});
    return items;
}

QString vaultCreatedMessage(const QString& name, bool firm) {
    return (firm ? QStringLiteral("Firmen-Tresor \"") : QStringLiteral("Tresor \"")) + name +
           QStringLiteral("\" erstellt");
}

QString vaultDeletedMessage(const QString& name) {
    return QStringLiteral("Tresor \"") + name + QStringLiteral("\" gelöscht");
}

QString deleteVaultQuestion(const QString& name) {
    return QStringLiteral("Tresor \"") + name +
           QStringLiteral("\" unwiderruflich löschen?\n\nAlle Einträge gehen verloren.");
}

}  // namespace lockmere

/*
 * Turns the outcome of one vault's sync into a verdict and German text. For the text, `told` wins
 * over `applied`, and `applied` over the result's own message.
 */
#include "app/sync/VaultSyncReport.h"

namespace lockmere {

bool VaultSyncReport::ok() const {
    // A copy that changed meanwhile still counts as ok, since its change is yet to be synced.
    return !skipped && result.action() != SyncAction::error && result.action() != SyncAction::accessRevoked &&
           applied != Applied::failed;
}

QString VaultSyncReport::text() const {
    if (told)
        return *told;
    switch (applied) {
        case Applied::changedMeanwhile:
            return QStringLiteral("Tresor wurde inzwischen geändert — die Änderung wird gleich synchronisiert.");
        case Applied::failed:
            return QStringLiteral("Synchronisation abgeschlossen, aber lokale Aktualisierung fehlgeschlagen.");
        case Applied::notNeeded:
        case Applied::applied:
            break;
    }
    return result.message();
}

// The two-argument arg() replaces both places in one pass, so a vault name containing "%2" stays
// as it is.
QString VaultSyncReport::line() const { return QStringLiteral("„%1“: %2").arg(vaultName, text()); }

}  // namespace lockmere

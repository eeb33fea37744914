#include "app/sync/SyncResult.h"

namespace lockmere {

SyncResult SyncResult::error(QString message, SyncFailureKind kind) {
    return {SyncAction::error, std::move(message), std::nullopt,
            kind == SyncFailureKind::none ? SyncFailureKind::other : kind};
}

SyncResult SyncResult::accessRevoked() {
    return {SyncAction::accessRevoked, QStringLiteral("Zugriff auf diesen Tresor wurde entzogen."), std::nullopt};
}

SyncResult SyncResult::pulledRemote(QString fileText) {
    return {SyncAction::pulledRemote, QStringLiteral("Neue Daten vom Server heruntergeladen."), std::move(fileText)};
}

SyncResult SyncResult::noChange() {
    return {SyncAction::noChange, QStringLiteral("Tresor ist aktuell — keine Änderungen."), std::nullopt};
}

SyncResult SyncResult::pushedLocal() {
    return {SyncAction::pushedLocal, QStringLiteral("Lokale Änderungen wurden hochgeladen."), std::nullopt};
}

SyncResult SyncResult::conflictResolved(QString fileText) {
    return {SyncAction::conflictResolved, QStringLiteral("Konflikt aufgelöst: Lokale Version hat Vorrang."),
            std::move(fileText)};
}

}  // namespace lockmere

/*
 * Builds the results of a sync run, each factory pairing one action with its German message. Only
 * the results that carry vault text fill `data`, so a caller tests it before use. A failure kind
 * other than `none` goes with `error` alone.
 */
#include "app/sync/SyncResult.h"

namespace lockmere {

// A kind of `none` becomes `other`, so an error result never looks like a success to a caller that
// reads only `failureKind()`.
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

// The notice grows with the count: 0 conflicts leave the first sentence alone, 1 adds the singular
// sentence, and 3 adds the plural one with "3" filled in.
SyncResult SyncResult::merged(QString fileText, int conflicts) {
    QString message = QStringLiteral("Änderungen von zwei Geräten wurden zusammengeführt.");
    if (conflicts == 1)
        message +=
            QStringLiteral(" Ein Eintrag wurde auf beiden geändert: die andere Fassung ist als „(Konflikt)“ erhalten.");
    else if (conflicts > 1)
        message += QStringLiteral(
                       " %1 Einträge wurden auf beiden geändert: die anderen Fassungen sind als „(Konflikt)“ erhalten.")
                       .arg(conflicts);
    // Shares its action with `conflictResolved`, so `merge_` is the one mark that tells the two
    // apart.
    SyncResult result{SyncAction::conflictResolved, std::move(message), std::move(fileText)};
    result.merge_ = true;
    return result;
}

}  // namespace lockmere

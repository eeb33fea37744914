/*
 * Maps a failed save to a short German hint, testing the exception's type and its ErrorKind from
 * the most specific case to a general fallback.
 */
#include "app/entries/edit/SaveErrorText.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/platform/network/TransportErrors.h"

namespace lockmere {

QString saveErrorText(const std::exception& error) {
    const ErrorKind kind = errorKindOf(error);
    // Tested before the network kind, so a time-out gets this text whatever kind errorKindOf gives
    // it.
    if (dynamic_cast<const RequestTimeoutException*>(&error) || kind == ErrorKind::busy)
        return QStringLiteral("Tresor ist gerade beschäftigt — bitte erneut versuchen.");
    if (kind == ErrorKind::network)
        return QStringLiteral("Netzwerkfehler — bitte erneut versuchen.");
    if (kind == ErrorKind::tooLarge)
        return QStringLiteral("Tresor zu groß — bitte alte Einträge archivieren.");
    return QStringLiteral("Bitte erneut versuchen.");
}

}  // namespace lockmere

#pragma once

#include "app/core/model/Json.h"
#include "app/platform/network/HttpReply.h"

#include <QString>

#include <optional>

namespace lockmere::emergency {

// The checked reply object: status 200..299 with "success" exactly true. Everything else is an
// EmergencyServiceException with the server's "error" text, "Fehler (<code>)" without one, or
// "Ungueltige Server-Antwort (Status <code>)." when the body is no JSON object. An "error" of
// another type than text or null is a JsonShapeError.
Json checkEmergencyResponse(const HttpReply& reply);

// One URI component: every character but ASCII letters, digits and - _ . ! ~ * ' ( ) as %XX of
// its UTF-8 bytes, so that an e-mail or id stays one path segment.
QString encodePathComponent(const QString& text);

// The slot of a new contact: the smallest x of 1..n that none of the active contacts holds.
// `heldXs` has one entry per active contact; a contact whose x is not known is taken to hold
// the smallest x still free (contacts are enrolled in order), so the count rule for slots
// holds when no x is known. None when every slot is taken.
std::optional<int> chooseShareX(const QList<std::optional<int>>& heldXs, int n);

}  // namespace lockmere::emergency

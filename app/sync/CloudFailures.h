#pragma once

#include "app/core/errors/Exceptions.h"

#include <QString>

namespace lockmere {

// Failures of the own cloud that the client and the screens using it raise alike.
inline QString cloudSignedOutText() { return QStringLiteral("Nicht bei Tandrel Cloud angemeldet."); }
inline QString cloudSignInFirstText() {
    return QStringLiteral("Nicht angemeldet. Bitte zuerst bei Tandrel Cloud anmelden.");
}

// A request needs a signed-in session and none is held.
inline TandrelCloudException cloudSignedOutError() {
    return TandrelCloudException(cloudSignedOutText(), ErrorKind::denied);
}
// Connecting needs a stored session and none is held.
inline TandrelCloudException cloudSignInFirstError() {
    return TandrelCloudException(cloudSignInFirstText(), ErrorKind::denied);
}

}  // namespace lockmere

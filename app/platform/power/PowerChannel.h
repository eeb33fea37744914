#pragma once

#include <QString>

namespace lockmere {

// The one-way channel on which the native side announces power events to the application.
inline const QString kPowerChannelName = QStringLiteral("lockmere/power");
// The only message sent on it: the computer is about to suspend.
inline const QString kSuspendMessage = QStringLiteral("suspend");

}  // namespace lockmere

#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// Asks the backend to send an invitation e-mail (no session needed) on a pinned client of its
// own, closed afterwards. True when the backend answered 200; never throws.
QCoro::Task<bool> sendInviteEmail(QString email, std::optional<QString> senderEmail, QString vaultName);

}  // namespace lockmere

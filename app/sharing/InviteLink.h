#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// "https://<backend host>/invite/<code>", the code as generated (dashes kept).
QString inviteLink(const QString& code);

// The code a scanned text carries: for an invitation link of the backend host with at least two
// path segments, its second segment; any other text unchanged.
QString invitationCodeFromScan(const QString& text);

// The code of an invitation link ("lockmere://invite/<code>" or the https form of the backend
// host), when it has the form of four groups of four letters or digits joined by "-".
std::optional<QString> invitationCodeFromLink(const QString& link);

}  // namespace lockmere

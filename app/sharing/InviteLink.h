#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lockmere {

// "https://<backend host>/invite/<code>", the code as generated (dashes kept).
QString inviteLink(const QString& code);

// The code a scanned text carries: for an invitation link (below) its code; any other text
// unchanged.
QString invitationCodeFromScan(const QString& text);

// Four groups of four ASCII letters or digits joined by "-".
bool isInvitationCode(const QString& code);

// The code of an invitation link, "lockmere://invite/<code>" or "https://<backend host>/invite/<code>"
// (the port only where one is configured), when the first segment after "invite" is a code;
// further segments, a query or a fragment are ignored. Anything else gives none. The one parser
// of invitation links: the deep-link router and the sharing screens both take it.
std::optional<QString> invitationCodeFromLink(const QUrl& link, const QString& backendHost,
                                              std::optional<int> backendPort);
// The same with the configured backend host.
std::optional<QString> invitationCodeFromLink(const QString& link);

}  // namespace lockmere

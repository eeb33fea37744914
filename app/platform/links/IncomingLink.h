#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lockmere {

// Links that reach the program from outside (its command line, a second start, the desktop's
// link handling) are untrusted text. Only a link of the program's own scheme "lockmere" or an
// https link passes, at most `maxLinkBytes` long, printable ASCII only (a link's non-ASCII
// characters arrive percent-encoded), and well-formed; everything else is refused. Which link
// does what is the router's business.
inline constexpr qsizetype maxLinkBytes = 2048;

std::optional<QUrl> acceptIncomingLink(QByteArrayView text);
// The first argument that is an acceptable link; none when there is none.
std::optional<QUrl> linkFromArguments(const QStringList& arguments);

}  // namespace lockmere

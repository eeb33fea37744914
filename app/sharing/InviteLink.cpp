/*
 * Builds invitation links for the configured backend and takes codes back out of links. Reading
 * accepts two forms, the program's own scheme and the backend's https address, and both end in the
 * same check of the code's form.
 */
#include "app/sharing/InviteLink.h"

#include "app/platform/network/CloudConfig.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace lockmere {

namespace {

// "https://<backend host>" (with the port only where a loopback stand-in sets one).
QString backendOrigin() {
    const CloudConfig& config = CloudConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(config.backendHost);
    if (config.backendPort)
        url.setPort(*config.backendPort);
    return url.toString();
}

}  // namespace

QString inviteLink(const QString& code) { return backendOrigin() + QStringLiteral("/invite/") + code; }

// Text that is no invitation link comes back unchanged, so the result still needs
// isInvitationCode().
QString invitationCodeFromScan(const QString& text) { return invitationCodeFromLink(text).value_or(text); }

bool isInvitationCode(const QString& code) {
    // Four groups of four letters or digits, for example AB12-cd34-EF56-gh78.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{4}(-[A-Za-z0-9]{4}){3}$"));
    return form.match(code).hasMatch();
}

std::optional<QString> invitationCodeFromLink(const QUrl& link, const QString& backendHost,
                                              std::optional<int> backendPort) {
    if (!link.isValid())
        return std::nullopt;
    const QStringList segments = link.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString code;
    if (link.scheme() == QLatin1String("lockmere") && link.host() == QLatin1String("invite")) {
        code = segments.value(0);
    } else if (link.scheme() == QLatin1String("https") && link.host().compare(backendHost, Qt::CaseInsensitive) == 0 &&
               link.port(-1) == backendPort.value_or(-1) && segments.value(0) == QLatin1String("invite")) {
        code = segments.value(1);
    } else {
        return std::nullopt;
    }
    // Taken encoded: a code is plain ASCII, so any escape refuses the link.
    if (!isInvitationCode(code))
        return std::nullopt;
    return code;
}

std::optional<QString> invitationCodeFromLink(const QString& link) {
    const CloudConfig& config = CloudConfig::current();
    // Strict parsing makes malformed text an invalid URL instead of repairing it.
    return invitationCodeFromLink(QUrl(link, QUrl::StrictMode), config.backendHost, config.backendPort);
}

}  // namespace lockmere

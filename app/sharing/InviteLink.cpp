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

bool isBackendInviteLink(const QUrl& url) {
    const CloudConfig& config = CloudConfig::current();
    return url.scheme() == QLatin1String("https") && url.host().compare(config.backendHost, Qt::CaseInsensitive) == 0 &&
           url.port(-1) == config.backendPort.value_or(-1);
}

}  // namespace

QString inviteLink(const QString& code) { return backendOrigin() + QStringLiteral("/invite/") + code; }

QString invitationCodeFromScan(const QString& text) {
    if (!text.startsWith(backendOrigin() + QStringLiteral("/invite/")))
        return text;
    const QStringList segments = QUrl(text).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return text;
    return segments.at(1);
}

std::optional<QString> invitationCodeFromLink(const QString& link) {
    static const QRegularExpression codeForm(QStringLiteral("^[A-Za-z0-9]{4}(-[A-Za-z0-9]{4}){3}$"));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString code;
    if (url.scheme() == QLatin1String("lockmere") && url.host() == QLatin1String("invite")) {
        const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty())
            return std::nullopt;
        code = segments.first();
    } else if (isBackendInviteLink(url) && url.path().startsWith(QStringLiteral("/invite/"))) {
        code = url.path().mid(QStringLiteral("/invite/").size());
    } else {
        return std::nullopt;
    }
    if (!codeForm.match(code).hasMatch())
        return std::nullopt;
    return code;
}

}  // namespace lockmere

#include "app/sync/drives/DriveConfig.h"

#include "app/platform/Environment.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>

#include <utility>

namespace lockmere {

QUrl DriveHost::url(const QString& pathAndQuery) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);  // brackets an IPv6 address
    if (port)
        url.setPort(*port);
    // The caller has percent-encoded path and query; they are taken as they are.
    const qsizetype mark = pathAndQuery.indexOf(QLatin1Char('?'));
    // The first question mark splits the text: "/a%2Fb?x=1" gives the path "/a%2Fb" and the query
    // "x=1". TolerantMode keeps existing escapes; the default mode of `setPath` would turn %2F
    // into %252F.
    url.setPath(mark < 0 ? pathAndQuery : pathAndQuery.left(mark), QUrl::TolerantMode);
    if (mark >= 0)
        url.setQuery(pathAndQuery.mid(mark + 1), QUrl::TolerantMode);
    return url;
}

DriveConfig DriveConfig::defaults() {
    DriveConfig config;
    config.dropboxApi = {QStringLiteral("api.dropboxapi.com"), std::nullopt};
    config.dropboxContent = {QStringLiteral("content.dropboxapi.com"), std::nullopt};
    config.dropboxAuthorize = {QStringLiteral("www.dropbox.com"), std::nullopt};
    config.gdriveApi = {QStringLiteral("www.googleapis.com"), std::nullopt};
    config.googleToken = {QStringLiteral("oauth2.googleapis.com"), std::nullopt};
    config.googleAuthorize = {QStringLiteral("accounts.google.com"), std::nullopt};
    config.graphApi = {QStringLiteral("graph.microsoft.com"), std::nullopt};
    config.microsoftLogin = {QStringLiteral("login.microsoftonline.com"), std::nullopt};
    // A variable that is unset or holds only blanks gives an empty id.
    config.dropboxAppKey = qEnvironmentVariable("LOCKMERE_DROPBOX_APP_KEY").trimmed();
    config.gdriveClientId = qEnvironmentVariable("LOCKMERE_GDRIVE_CLIENT_ID").trimmed();
    config.onedriveClientId = qEnvironmentVariable("LOCKMERE_ONEDRIVE_CLIENT_ID").trimmed();
    return config;
}

std::optional<DriveConfig> DriveConfig::fromEnvironment() {
    const QString drives = qEnvironmentVariable("LOCKMERE_DEV_DRIVES");
    const QString rootPath = qEnvironmentVariable("LOCKMERE_DEV_DRIVES_ROOT");
    if (drives.isEmpty() && rootPath.isEmpty())
        return std::nullopt;
    auto refuse = [](const char* why) -> std::optional<DriveConfig> {
        qWarning().noquote() << "[DriveConfig] development override ignored:" << why;
        return std::nullopt;
    };
    // The last colon separates the port, so an IPv6 address is written without brackets:
    // "::1:8443" gives "::1" and 8443. A missing colon (-1) and an empty host (0) are both
    // refused.
    const qsizetype colon = drives.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || rootPath.isEmpty())
        return refuse("LOCKMERE_DEV_DRIVES needs <host>:<port> and LOCKMERE_DEV_DRIVES_ROOT a certificate file");
    const QString host = drives.left(colon);
    bool portOk = false;
    const int port = drives.mid(colon + 1).toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        return refuse("invalid port");
    // Only this machine: the override is for a stand-in, never a way to another server.
    const QHostAddress address(host);
    // A name such as localhost is refused as well: QHostAddress parses only numeric addresses and
    // is null for anything else.
    if (address.isNull() || !address.isLoopback())
        return refuse("host is not a loopback address");
    QFile file(rootPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return refuse("root certificate cannot be read");
    const QList<QSslCertificate> roots = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // `fromData` returns an empty list when nothing parses, so this also catches a file without
    // any certificate.
    if (roots.size() != 1)
        return refuse("root certificate file must hold one PEM certificate");
    DriveConfig config = loopback(port, roots);
    // The id variables still decide where they are set; the stand-in's ids fill the others.
    const DriveConfig named = defaults();
    for (auto [id, fromEnvironment] : {std::pair{&config.dropboxAppKey, named.dropboxAppKey},
                                       std::pair{&config.gdriveClientId, named.gdriveClientId},
                                       std::pair{&config.onedriveClientId, named.onedriveClientId}})
        if (!fromEnvironment.isEmpty())
            *id = fromEnvironment;
    for (DriveHost* each : {&config.dropboxApi, &config.dropboxContent, &config.dropboxAuthorize, &config.gdriveApi,
                            &config.googleToken, &config.googleAuthorize, &config.graphApi, &config.microsoftLogin})
        each->host = host;
    qWarning().noquote() << "[DriveConfig] development override: drives" << drives;
    return config;
}

const DriveConfig& DriveConfig::current() {
    // Initialised once, at the first call: later changes to the variables have no effect, whereas
    // a replacement is looked up at each call.
    static const DriveConfig builtIn = fromEnvironment().value_or(defaults());
    const std::optional<DriveConfig>& replaced = Environment::current().part<DriveConfigReplacement>().config;
    return replaced ? *replaced : builtIn;
}

DriveConfig DriveConfig::loopback(int port, QList<QSslCertificate> roots) {
    DriveConfig config = defaults();
    const DriveHost here{QStringLiteral("127.0.0.1"), port};
    // A host added to the settings must join this list and the one in `fromEnvironment`, or it
    // would keep pointing at the real service.
    for (DriveHost* host : {&config.dropboxApi, &config.dropboxContent, &config.dropboxAuthorize, &config.gdriveApi,
                            &config.googleToken, &config.googleAuthorize, &config.graphApi, &config.microsoftLogin})
        *host = here;
    config.dropboxAppKey = QStringLiteral("standinappkey01");
    config.gdriveClientId = QStringLiteral("stand-in.apps.example");
    config.onedriveClientId = QStringLiteral("00000000-0000-0000-0000-000000000000");
    config.trustedRoots = std::move(roots);
    return config;
}

}  // namespace lockmere

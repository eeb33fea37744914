#include "app/sync/drives/DriveConfig.h"

namespace lockmere {

namespace {

std::optional<DriveConfig>& overrideSlot() {
    static std::optional<DriveConfig> slot;
    return slot;
}

}  // namespace

QUrl DriveHost::url(const QString& pathAndQuery) const {
    QString text = QStringLiteral("https://") + host;
    if (port)
        text += QLatin1Char(':') + QString::number(*port);
    // The caller has percent-encoded path and query; parsing keeps that encoding.
    return QUrl(text + pathAndQuery);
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
    config.dropboxAppKey = qEnvironmentVariable("LOCKMERE_DROPBOX_APP_KEY").trimmed();
    config.gdriveClientId = qEnvironmentVariable("LOCKMERE_GDRIVE_CLIENT_ID").trimmed();
    config.onedriveClientId = qEnvironmentVariable("LOCKMERE_ONEDRIVE_CLIENT_ID").trimmed();
    return config;
}

const DriveConfig& DriveConfig::current() {
    static const DriveConfig builtIn = defaults();
    const std::optional<DriveConfig>& replaced = overrideSlot();
    return replaced ? *replaced : builtIn;
}

void DriveConfig::setCurrent(std::optional<DriveConfig> config) { overrideSlot() = std::move(config); }

DriveConfig DriveConfig::loopback(int port, QList<QSslCertificate> roots) {
    DriveConfig config = defaults();
    const DriveHost here{QStringLiteral("127.0.0.1"), port};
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

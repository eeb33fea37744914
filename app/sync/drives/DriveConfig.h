#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

namespace lockmere {

// One host of a drive service; the port is none for the HTTPS default (only loopback
// stand-ins set one).
struct DriveHost {
    QString host;
    std::optional<int> port;

    // "https://" + host (+ port) + path (and query, which the caller has encoded).
    QUrl url(const QString& pathAndQuery) const;
};

// Built-in settings of the three cloud drives: their API, content, token and authorize hosts,
// the application ids the program is registered under, and the roots their TLS is checked
// against. Application ids are public (they travel in every authorize URL) but issued to the
// maker; a build without them keeps the drives unavailable. Tests replace the settings to
// point the clients at loopback stand-ins that they trust.
struct DriveConfig {
    // Dropbox: RPC and token endpoints, file transfers, the authorize page.
    DriveHost dropboxApi;
    DriveHost dropboxContent;
    DriveHost dropboxAuthorize;
    // Google Drive: Drive API (metadata, downloads and uploads), OAuth token and revoke, the
    // authorize page.
    DriveHost gdriveApi;
    DriveHost googleToken;
    DriveHost googleAuthorize;
    // OneDrive: Microsoft Graph, the identity platform (authorize and token).
    DriveHost graphApi;
    DriveHost microsoftLogin;

    QString dropboxAppKey;
    QString gdriveClientId;
    QString onedriveClientId;

    // Roots the drive clients trust; none means the system's roots.
    std::optional<QList<QSslCertificate>> trustedRoots;

    // The built-in values: the services' published hosts, the system's roots and the
    // application ids from `LOCKMERE_DROPBOX_APP_KEY`, `LOCKMERE_GDRIVE_CLIENT_ID` and
    // `LOCKMERE_ONEDRIVE_CLIENT_ID` (empty when those are not set).
    static DriveConfig defaults();
    // Development override: `LOCKMERE_DEV_DRIVES` ("<loopback host>:<port>") and
    // `LOCKMERE_DEV_DRIVES_ROOT` (path of a PEM root certificate) point every drive host at a
    // stand-in on this machine, trusting only that root. Both must be set, the host must be a
    // loopback address and the certificate must read; otherwise none (and a log line when
    // something was set).
    static std::optional<DriveConfig> fromEnvironment();
    // The current environment's replacement (`DriveConfigReplacement`, tests), else the
    // development override, else the built-in values.
    static const DriveConfig& current();

    // Every host of the settings pointed at one loopback stand-in (tests and development).
    static DriveConfig loopback(int port, QList<QSslCertificate> roots);
};

// The environment's part that replaces the drive settings (tests point them at a stand-in).
struct DriveConfigReplacement {
    std::optional<DriveConfig> config;
};

}  // namespace lockmere

#pragma once

#include "tools/cloud_standin/CloudStandIn.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

namespace lockmere::standin {

// The three drive services as one loopback stand-in with real state: files per drive, OAuth
// codes bound to their PKCE challenge, redirect URI and client id, access and refresh tokens
// (refresh tokens rotate when `rotateRefreshTokens` is set). Every route checks its bearer
// token and answers 401 for an unknown one. Scripted handlers put on `server()` afterwards
// take precedence over the built-in ones.
class DriveStandIn {
public:
    enum class Drive { dropbox, gdrive, onedrive };

    struct StoredFile {
        QString id;  // Drive only
        QString name;
        QByteArray content;
        qint64 modifiedMs = 0;
    };

    explicit DriveStandIn(TestCertificate leaf, QList<QSslCertificate> chain = {});
    ~DriveStandIn();

    bool start();
    int port() const { return server_->port(); }
    CloudStandIn& server() { return *server_; }

    // The browser's part of a login: the user agrees on the provider's page given by an
    // authorize URL of the program. Returns the provider's redirect (redirect URI with `code`
    // and `state`, or with `error` when `deny` is set).
    QUrl authorize(const QUrl& authorizeUrl, bool deny = false);

    // The providers' authorize pages for a real browser (the stand-in as a program): the user
    // agrees at once and the page sends the browser on. Google Drive and Dropbox would return
    // through the backend's pages, which hand the login to the program as a link; with
    // `linksToApp` the page sends that link itself.
    void serveAuthorizePages(bool linksToApp);

    // Tokens as a login of `drive` would issue them, without the browser.
    QPair<QString, QString> issueTokens(Drive drive);
    // Every access token stops working (the next request gets 401).
    void expireAccessTokens();
    bool rotateRefreshTokens = true;

    // Files of a drive by name (Dropbox and OneDrive: the path below "/Apps/Lockmere").
    QList<StoredFile> files(Drive drive) const;
    std::optional<StoredFile> file(Drive drive, const QString& name) const;
    void putFile(Drive drive, const QString& name, const QByteArray& content);
    void removeFile(Drive drive, const QString& name);

    // Requests whose path (without the query) starts with `prefix`.
    int count(const QByteArray& method, const QByteArray& prefix) const;
    int tokenRequests(const QByteArray& grantType) const;
    QSet<QString> revokedTokens;

private:
    struct PendingCode {
        Drive drive;
        QString clientId;
        QString redirectUri;
        QString challenge;
    };
    struct DriveFiles {
        QMap<QString, StoredFile> byName;
    };

    void installDropbox();
    void installGoogle();
    void installGraph();
    Response token(Drive drive, const Request& request);
    bool authorized(Drive drive, const Request& request) const;
    DriveFiles& filesOf(Drive drive);
    const DriveFiles& filesOf(Drive drive) const;
    StoredFile& store(Drive drive, const QString& name, const QByteArray& content);

    std::unique_ptr<CloudStandIn> server_;
    QHash<QString, PendingCode> codes_;
    QHash<QString, Drive> accessTokens_;
    QHash<QString, Drive> refreshTokens_;
    DriveFiles dropbox_;
    DriveFiles gdrive_;
    DriveFiles onedrive_;
    int serial_ = 0;
};

}  // namespace lockmere::standin

#pragma once

#include "app/platform/network/HttpReply.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/drives/RefreshGate.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class ProtectedStore;

// What the three drive backends share: the OAuth tokens in memory and in protected storage,
// the single-flight refresh, the 401 rule, the code exchange of a login and the plain HTTPS
// client (system trust unless the drive settings name roots, never a proxy, 30 s per request).
class DriveClient : public SyncBackend {
public:
    using Form = QList<QPair<QString, QString>>;
    using RequestBuilder = std::function<HttpRequest()>;

    static constexpr std::chrono::milliseconds requestTimeLimit{30000};
    // Largest reply read from a drive; a vault file is far smaller.
    static constexpr qint64 maxReplyBytes = 64 * 1024 * 1024;

    static QString tokenRenewalFailedText() {
        return QStringLiteral("Token-Erneuerung fehlgeschlagen. Bitte erneut anmelden.");
    }
    static QString noRefreshTokenText() {
        return QStringLiteral("Kein Refresh-Token vorhanden. Bitte erneut anmelden.");
    }

    // `storage` none: the platform's protected store, looked up at each use.
    DriveClient(QString clientId, ProtectedStore* storage, std::unique_ptr<PinnedHttpClient> http);
    ~DriveClient() override;
    DriveClient(const DriveClient&) = delete;
    DriveClient& operator=(const DriveClient&) = delete;

    bool isConnected() const override { return connected_ && accessToken_.has_value(); }
    const QString& clientId() const { return clientId_; }
    const std::optional<QString>& accessToken() const { return accessToken_; }
    const std::optional<QString>& refreshToken() const { return refreshToken_; }
    bool isRefreshRunning() const { return gate_.isRunning(); }

    // The redirect URI the provider sends the browser back to after a login.
    virtual QString redirectUri() const = 0;
    // The provider's authorize page for one login (`code_challenge` from `verifier`).
    virtual QUrl authorizeUrl(const QString& verifier, const QString& state) const = 0;
    // Trades a login's code for tokens: keeps them, marks the client connected and writes them
    // to protected storage (a refresh token only when one came). Fails with the provider's
    // exception: "Token-Austausch fehlgeschlagen (HTTP <status>)." for any status but 200.
    QCoro::Task<void> exchangeCode(QString code, QString verifier);

    // The client's own HTTPS client (for drive stand-ins in tests).
    PinnedHttpClient& httpClient() { return *http_; }

    // Form encoding (application/x-www-form-urlencoded) of fields in their order.
    static QByteArray formBody(const Form& fields);
    // Percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( ) stay.
    static QString encodeComponent(const QString& text);

protected:
    // Protected-storage keys of the tokens.
    virtual QString accessTokenKey() const = 0;
    virtual QString refreshTokenKey() const = 0;
    // "Nicht mit <Dienst> verbunden." and "... Bitte zuerst autorisieren."
    virtual QString notConnectedText() const = 0;
    virtual QString notAuthorizedText() const = 0;
    // Token endpoint and the form of a refresh and of a code exchange.
    virtual QUrl tokenUrl() const = 0;
    virtual Form refreshForm(const QString& refreshToken) const = 0;
    virtual Form exchangeForm(const QString& code, const QString& verifier) const = 0;
    // Throws the provider's exception with `message`.
    [[noreturn]] virtual void fail(const QString& message) const = 0;

    void requireConnection() const override;

    // One request with the current access token in its Authorization header.
    QCoro::Task<HttpReply> send(HttpRequest request);
    // The 401 rule. A 401 leads to one refresh (shared with concurrent callers) and one repeat
    // with the new token; when the token was renewed meanwhile, the repeat needs no refresh of
    // its own. `strict`: a refresh is attempted even without a refresh token (so its failure
    // text is reported) and a 401 on the repeat fails with the token-renewal text; otherwise
    // the repeat's reply, or the first one when there is no refresh token, is returned.
    QCoro::Task<HttpReply> authorized(RequestBuilder build, bool strict);
    // The refresh through the gate.
    QCoro::Task<void> refresh();

    // Reads both tokens from protected storage; fails with `notAuthorizedText` when both are
    // absent.
    QCoro::Task<void> loadStoredTokens();
    // Forgets the tokens and the connection, in memory and in protected storage.
    QCoro::Task<void> forgetTokens();

    // Requests of this client: method, URL, headers (Authorization added by `send`), body.
    static HttpRequest request(QByteArray method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers = {},
                               QByteArray body = {});

    ProtectedStore& storage() const;
    void setConnected(bool connected) { connected_ = connected; }

private:
    QCoro::Task<void> performRefresh();
    QCoro::Task<void> writeTokens(QString access, std::optional<QString> refresh);

    QString clientId_;
    ProtectedStore* storage_;
    std::unique_ptr<PinnedHttpClient> http_;
    std::optional<QString> accessToken_;
    std::optional<QString> refreshToken_;
    bool connected_ = false;
    RefreshGate gate_;
};

// The plain HTTPS client of the drive clients: the roots of the drive settings (the system's
// by default), no pins, no proxy.
std::unique_ptr<PinnedHttpClient> createDriveHttpClient();

}  // namespace lockmere

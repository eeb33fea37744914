#pragma once

#include "app/platform/network/HttpReply.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sync/SyncBackend.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcorotask.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class ProtectedStore;

// The one client of the backend API under "https://<backend host>/api", and the own cloud's
// sync backend. Every call goes through the pinned HTTPS client; connection failures are
// retried, and a 401 leads to one shared token refresh and one repeat of the call.
class TandrelCloudClient : public SyncBackend {
public:
    using Body = nlohmann::ordered_json;
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Attempt = std::function<QCoro::Task<HttpReply>()>;
    using RetryDelay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    using WallClock = std::function<qint64()>;  // microseconds since the Unix epoch
    using LogSink = std::function<void(const QString&)>;

    static constexpr int attemptsPerCall = 3;
    static constexpr std::chrono::milliseconds defaultRequestTimeLimit{30000};

    // Protected-storage keys of the session.
    static QString tokenKey() { return QStringLiteral("tandrel_cloud_token"); }
    static QString refreshTokenKey() { return QStringLiteral("tandrel_cloud_refresh_token"); }
    static QString emailKey() { return QStringLiteral("tandrel_cloud_email"); }
    static QString userIdKey() { return QStringLiteral("tandrel_cloud_user_id"); }

    // `storage` none: the platform's protected store, looked up at each use.
    explicit TandrelCloudClient(std::unique_ptr<PinnedHttpClient> httpClient = createPinnedHttpClient(),
                                ProtectedStore* storage = nullptr);
    ~TandrelCloudClient() override;
    TandrelCloudClient(const TandrelCloudClient&) = delete;
    TandrelCloudClient& operator=(const TandrelCloudClient&) = delete;

    // Session.
    SyncProvider provider() const override { return SyncProvider::tandrel; }
    bool isConnected() const override { return connected_ && accessToken_.has_value(); }
    bool isSignedIn() const { return isConnected(); }
    const std::optional<QString>& accessToken() const { return accessToken_; }
    const std::optional<QString>& refreshToken() const { return refreshToken_; }
    const std::optional<QString>& email() const { return email_; }
    const std::optional<QString>& userId() const { return userId_; }

    // "Content-Type: application/json", and the bearer token when one is held.
    Headers authHeaders() const;

    // One attempt each, limited in time; the reply whatever its status.
    QCoro::Task<HttpReply> sendPost(QString path, Body body);
    QCoro::Task<HttpReply> sendPut(QString path, Body body);
    QCoro::Task<HttpReply> sendGet(QString path);
    QCoro::Task<HttpReply> sendDelete(QString path);

    // Up to three attempts; socket and HTTP-client errors are repeated, timeouts only by
    // withRetryOnTimeout (for requests that change nothing). Any reply ends the loop.
    QCoro::Task<HttpReply> withRetry(Attempt attempt);
    QCoro::Task<HttpReply> withRetryOnTimeout(Attempt attempt);
    // Wait before attempt k + 2, in ms: 200·2^k plus a jitter of at most half of that.
    static int retryWaitMs(int k, qint64 wallClockMicros);

    // Retrying calls with the 401 rule: one shared refresh, then one repeat of the call.
    QCoro::Task<HttpReply> apiPost(QString path, Body body);
    QCoro::Task<HttpReply> apiPut(QString path, Body body);
    QCoro::Task<HttpReply> apiGet(QString path);
    QCoro::Task<HttpReply> apiDelete(QString path);

    // Trades the refresh token for a new access token; concurrent callers share one request.
    // A refusal by the backend ends the session; a transport failure keeps it.
    QCoro::Task<bool> refreshSession();
    bool isRefreshRunning() const { return runningRefresh_ != nullptr; }

    // German text for a failed reply; `isAuthRequest` only for login and registration.
    static QString errorMessageFor(const HttpReply& reply, bool isAuthRequest = false);
    // A refused request as a failure: its text, and `denied` for a 401 (the session is no longer
    // valid, also after the refresh), so that screens can ask for a new sign-in.
    static TandrelCloudException refusal(QString prefix, const HttpReply& reply);

    // Guard of the endpoint methods: throws TandrelCloudException without a usable session.
    void requireSession() const;

    // Protected storage; failures are logged and swallowed.
    QCoro::Task<void> writeSecureValue(QString key, QString value);
    QCoro::Task<void> deleteSecureValue(QString key);

    // Account and session.
    QCoro::Task<void> login(QString email, QString password);
    QCoro::Task<void> registerAccount(QString email, QString password);
    // Restores the stored session and checks it; offline it keeps the stored session.
    QCoro::Task<void> connect() override;
    QCoro::Task<HttpReply> verifySession();
    // Logs out where possible and forgets the session; never fails.
    QCoro::Task<void> disconnect() override;

    // Own-cloud sync backend: vault files under "/vault" (the vault "default") or
    // "/vaults/<id>", the registry under "/registry".
    QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) override;
    QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) override;
    QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) override;
    QCoro::Task<void> uploadRegistry(QString registryJson) override;
    QCoro::Task<std::optional<QString>> downloadRegistry() override;
    QCoro::Task<QStringList> listVaults() override;
    // DELETE on the vault path: 200 or 204 true, 404 false (nothing stored), otherwise a refusal.
    QCoro::Task<bool> deleteVault(SyncTarget target) override;
    // The path of a vault's file ("/vault" or "/vaults/<id>", the id percent-encoded).
    static QString vaultPath(const QString& vaultId);
    // One path segment from a server or registry value, percent-encoded.
    static QString segment(const QString& value);

    // Shared vaults, company vaults, invitations and feedback. Each needs a session; a reply
    // with another status than the expected one throws TandrelCloudException.
    QCoro::Task<Body> shareVault(QString codeHash, QString email, QString vaultId, QString vaultName,
                                 QString wrappedVaultKey, QString wrappingIv, QString wrappingTag);
    QCoro::Task<Body> acceptInvitation(QString codeHash, QString invitationId, Body kdf, QString shareKey,
                                       QString wrappedVaultKey, QString wrappingIv, QString wrappingTag);
    QCoro::Task<void> rejectInvitation(QString invitationId, QString shareKey);
    QCoro::Task<QList<Body>> getPendingInvitations();
    QCoro::Task<Body> getVaultMembers(QString vaultId);
    QCoro::Task<void> revokeInvitation(QString vaultId, QString invitationId);
    QCoro::Task<void> removeVaultMember(QString vaultId, QString userId);
    QCoro::Task<Body> registerFirmVault(QString name, QString wrappedVaultKey, QString wrappingIv, QString wrappingTag);
    // The server's list of shared vaults. A reply without the list is a format error (never
    // an empty list: the caller removes every local company vault the list lacks).
    QCoro::Task<QList<Body>> getSharedVaults();
    // None on 404; TandrelCloudAccessRevokedException on 403.
    QCoro::Task<std::optional<RemoteSyncMeta>> getSharedVaultMeta(QString shareKey);
    QCoro::Task<std::optional<QString>> getSharedVaultData(QString shareKey);
    QCoro::Task<void> putSharedVaultData(QString shareKey, QString data);
    QCoro::Task<void> postFeedback(QString appVersion, QString deviceInfo, QString text, QString type);

    PinnedHttpClient& httpClient() { return *http_; }

    // Seams for tests: the wait between attempts, the clock of the jitter, the per-attempt
    // time limit and the debug log.
    void setRetryDelay(RetryDelay delay) { delay_ = std::move(delay); }
    void setWallClock(WallClock clock) { clock_ = std::move(clock); }
    void setRequestTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    void setLogSink(LogSink sink) { log_ = std::move(sink); }

protected:
    void requireConnection() const override { requireSession(); }

private:
    struct RefreshFlight;

    // The reply's JSON object, or the status's TandrelCloudException when the status differs.
    static Body expectObject(const HttpReply& reply, int status);
    static void expectStatus(const HttpReply& reply, int status);

    QCoro::Task<HttpReply> send(QByteArray method, QString path, std::optional<Body> body);
    QCoro::Task<HttpReply> retrying(Attempt attempt, bool retryTimeouts);
    QCoro::Task<HttpReply> withRefreshRule(Attempt call);
    QCoro::Task<bool> performRefresh();
    QCoro::Task<void> endSessionAfterRefusedRefresh();
    QCoro::Task<void> authenticate(QString path, int expectedStatus, QString email, QString password);
    QCoro::Task<std::optional<QString>> readSecureValue(QString key);
    ProtectedStore& storage() const;
    void log(const QString& line) const;

    std::unique_ptr<PinnedHttpClient> http_;
    ProtectedStore* storage_;
    QString baseUrl_;

    std::optional<QString> accessToken_;
    std::optional<QString> refreshToken_;
    std::optional<QString> email_;
    std::optional<QString> userId_;
    bool connected_ = false;
    std::shared_ptr<RefreshFlight> runningRefresh_;

    RetryDelay delay_;
    WallClock clock_;
    LogSink log_;
    std::chrono::milliseconds timeLimit_ = defaultRequestTimeLimit;
};

}  // namespace lockmere

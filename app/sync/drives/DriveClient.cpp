/*
 * Authorizes drive requests with an OAuth access token, renews it after a 401 and keeps both
 * tokens in memory and in protected storage. Tokens come in through `exchangeCode` after a login
 * or through `loadStoredTokens`; `authorized` then sends requests and turns to `refresh` when
 * needed. Other calls can change the tokens during a co_await, so `authorized` and
 * `performRefresh` compare the current token with the one they sent. Subclasses supply the
 * endpoints, forms, storage keys and the exception that `fail` throws.
 */
#include "app/sync/drives/DriveClient.h"

#include "app/core/model/Json.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/sync/drives/DriveConfig.h"

#include <QSslConfiguration>

namespace lockmere {

namespace {

// A text member of a token reply; anything else counts as absent.
std::optional<QString> textMember(const Json& reply, std::string_view key) {
    const Json* value = json::find(reply, key);
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = json::toQString(value->get<std::string>());
    // An empty string counts as absent too, so callers can send or store a returned value without
    // a further check.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

const QByteArray formType = QByteArrayLiteral("application/x-www-form-urlencoded");

}  // namespace

std::unique_ptr<PinnedHttpClient> createDriveHttpClient() {
    const DriveConfig& config = DriveConfig::current();
    // An empty list of configured roots still counts as set, and the system's roots are then left
    // out. The settings are read once per client, so a later change does not reach an existing
    // one.
    QList<QSslCertificate> roots =
        config.trustedRoots ? *config.trustedRoots : QSslConfiguration::systemCaCertificates();
    // No own host and no pins: only a chain that verifies against the roots is accepted.
    return std::make_unique<PinnedHttpClient>(QString(), QStringList(), std::move(roots));
}

DriveClient::DriveClient(QString clientId, ProtectedStore* storage, std::unique_ptr<PinnedHttpClient> http)
    : clientId_(std::move(clientId)), storage_(storage), http_(http ? std::move(http) : createDriveHttpClient()) {}

DriveClient::~DriveClient() = default;

ProtectedStore& DriveClient::storage() const { return storage_ ? *storage_ : Platform::protectedStore(); }

// Blanks are spared from escaping and replaced afterwards; a literal plus is already %2B by then,
// so the two stay distinct. The pair ("a b", "1+1") gives a+b=1%2B1.
QByteArray DriveClient::formBody(const Form& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Form encoding: a blank becomes "+", everything but unreserved characters is escaped.
        body += QUrl::toPercentEncoding(name, " ").replace(' ', '+');
        body += '=';
        body += QUrl::toPercentEncoding(value, " ").replace(' ', '+');
    }
    return body;
}

// Unlike in `formBody`, a blank becomes %20 here: "a b/c" gives a%20b%2Fc.
QString DriveClient::encodeComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

HttpRequest DriveClient::request(QByteArray method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                 QByteArray body) {
    HttpRequest out;
    out.method = std::move(method);
    out.url = std::move(url);
    out.headers = std::move(headers);
    out.body = std::move(body);
    out.timeout = requestTimeLimit;
    out.maxReplyBytes = maxReplyBytes;
    return out;
}

void DriveClient::requireConnection() const {
    if (!isConnected())
        fail(notConnectedText());
}

QCoro::Task<HttpReply> DriveClient::send(HttpRequest outgoing) {
    // With only a refresh token loaded, the request goes out without the header; a 401 then makes
    // `authorized` fetch an access token.
    if (accessToken_)
        outgoing.headers.prepend({QByteArray("Authorization"), "Bearer " + accessToken_->toUtf8()});
    HttpReply reply = co_await http_->send(std::move(outgoing));
    co_return reply;
}

// `send` consumes the request, so the repeat needs a new one: `build` must be able to run twice
// and give the same request.
QCoro::Task<HttpReply> DriveClient::authorized(RequestBuilder build, bool strict) {
    // Copied before the first wait to detect a renewal by another caller. Two requests leave with
    // token A and the first 401 renews it to B; when the second 401 arrives, B differs from A, so
    // that caller repeats without refreshing.
    const std::optional<QString> sentToken = accessToken_;
    HttpReply reply = co_await send(build());
    if (reply.status != 401)
        co_return reply;
    if (accessToken_ == sentToken) {
        if (!strict && !refreshToken_)
            co_return reply;
        co_await refresh();
    }
    // Renewed (here or by a concurrent caller): once more with the new token.
    HttpReply again = co_await send(build());
    if (strict && again.status == 401)
        fail(tokenRenewalFailedText());
    co_return again;
}

QCoro::Task<void> DriveClient::refresh() {
    // Named: GCC 12 mishandles temporaries with destructors inside co_await.
    RefreshGate::Refresh refresh = [this] { return performRefresh(); };
    QCoro::Task<void> running = gate_.runRefreshOnce(std::move(refresh));
    co_await std::move(running);
}

QCoro::Task<void> DriveClient::performRefresh() {
    if (!refreshToken_)
        fail(noRefreshTokenText());
    // A copy, because a sign-out or a new login can change the member while the request is under
    // way.
    const QString sent = *refreshToken_;
    HttpRequest outgoing = request(QByteArrayLiteral("POST"), tokenUrl(), {{QByteArray("Content-Type"), formType}},
                                   formBody(refreshForm(sent)));
    // The token endpoint takes no bearer token: sent past `send`.
    HttpReply reply = co_await http_->send(std::move(outgoing));
    if (refreshToken_ != sent) {
        // Signed out or signed in anew meanwhile: this answer belongs to a session that is gone.
        fail(tokenRenewalFailedText());
    }
    std::optional<QString> access;
    std::optional<QString> renewed;
    if (reply.status == 200) {
        const Json data = json::parseObject(reply.text());
        access = textMember(data, "access_token");
        renewed = textMember(data, "refresh_token");
    }
    // A 200 without an access token is a refusal as well: there is nothing to send.
    if (!access) {
        connected_ = false;
        fail(tokenRenewalFailedText());
    }
    // Memory is updated before the storage writes, so callers running meanwhile already use the
    // new token.
    accessToken_ = access;
    if (renewed)
        refreshToken_ = renewed;
    co_await writeTokens(*access, renewed);
}

QCoro::Task<void> DriveClient::writeTokens(QString access, std::optional<QString> refresh) {
    // The refresh token goes first: if the second write fails, storage already holds what is
    // needed to obtain another access token.
    if (refresh)
        co_await storage().write(refreshTokenKey(), *refresh);
    co_await storage().write(accessTokenKey(), access);
}

QCoro::Task<void> DriveClient::exchangeCode(QString code, QString verifier) {
    HttpRequest outgoing = request(QByteArrayLiteral("POST"), tokenUrl(), {{QByteArray("Content-Type"), formType}},
                                   formBody(exchangeForm(code, verifier)));
    HttpReply reply = co_await http_->send(std::move(outgoing));
    if (reply.status != 200)
        fail(QStringLiteral("Token-Austausch fehlgeschlagen (HTTP %1).").arg(reply.status));
    const Json data = json::parseObject(reply.text());
    const std::optional<QString> access = textMember(data, "access_token");
    const std::optional<QString> refreshed = textMember(data, "refresh_token");
    if (!access)
        fail(QStringLiteral("Token-Austausch fehlgeschlagen (kein Zugriffstoken)."));
    accessToken_ = access;
    // An earlier login's refresh token stays when the reply brings none.
    if (refreshed)
        refreshToken_ = refreshed;
    connected_ = true;
    co_await writeTokens(*access, refreshed);
}

// Loading does not mark the client connected; that takes a separate `setConnected`. Either token
// alone is enough to succeed here.
QCoro::Task<void> DriveClient::loadStoredTokens() {
    std::optional<QString> access = co_await storage().read(accessTokenKey());
    std::optional<QString> refreshed = co_await storage().read(refreshTokenKey());
    if (access && access->isEmpty())
        access.reset();
    if (refreshed && refreshed->isEmpty())
        refreshed.reset();
    if (!access && !refreshed)
        fail(notAuthorizedText());
    accessToken_ = access;
    refreshToken_ = refreshed;
}

QCoro::Task<void> DriveClient::forgetTokens() {
    // Memory is cleared before the first wait, so a refresh still awaiting its reply finds its
    // token gone and fails instead of bringing the session back.
    accessToken_.reset();
    refreshToken_.reset();
    connected_ = false;
    co_await storage().remove(accessTokenKey());
    co_await storage().remove(refreshTokenKey());
}

}  // namespace lockmere

/*
 * Talks JSON over HTTP to the sync server and keeps the signed-in session: two tokens, email and
 * user id, held in memory and copied to the protected store. An API call passes through
 * withRefreshRule, then the retry loop, then send, which reads the access token afresh for each
 * attempt. A 401 leads to one token refresh and one repeat, and callers that need a refresh at the
 * same time share it through RefreshFlight. login and registerAccount start a session, connect
 * restores a stored one and disconnect erases it. HTTP error statuses travel as ordinary replies,
 * transport failures as exceptions.
 */
#include "app/sync/TandrelCloudClient.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/CloudFailures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QUrl>

#include <qcorotimer.h>

#include <cmath>
#include <coroutine>
#include <vector>

namespace lockmere {

namespace {

const QString sessionExpiredText = QStringLiteral("Sitzung abgelaufen. Bitte erneut anmelden.");

std::string utf8(const QString& text) { return text.toStdString(); }

// The refresh token of a reply: a string, or an object whose "token" is the string.
std::optional<QString> refreshTokenOf(const nlohmann::ordered_json& reply) {
    // A missing or null entry means that the server sent no new refresh token, and callers then
    // keep the one they have. Any other shape without a "token" string throws; both callers parse
    // before they change the session, so it stays untouched.
    const auto it = reply.find("refreshToken");
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->at("token").get<std::string>());
}

}  // namespace

// One refresh in flight; everyone who asks meanwhile waits for its result.
struct TandrelCloudClient::RefreshFlight {
    // Empty while the refresh is running; a value marks the flight as over.
    std::optional<bool> result;
    std::vector<std::coroutine_handle<>> waiters;

    // Shares ownership of the flight, because runningRefresh_ is cleared before the waiters resume
    // and the result must still be there for them to read.
    struct Awaiter {
        std::shared_ptr<RefreshFlight> flight;
        // A flight that has already finished is not waited for: its waiters have been handed out,
        // and a handle added now would not be resumed.
        bool await_ready() const noexcept { return flight->result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { flight->waiters.push_back(waiter); }
        bool await_resume() const noexcept { return *flight->result; }
    };

    void finish(bool value) {
        // Set before the first resume, since await_resume reads it without a check.
        result = value;
        // Waiters resume from the event loop, not inside the finishing coroutine.
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            // Without an application object there is no event loop to queue on, so the waiter runs
            // right here.
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            else
                waiter.resume();
        }
    }
};

// `storage` is not owned and may be null, in which case storage() falls back to the platform's
// store. The base address is read once, from the configuration current at construction.
TandrelCloudClient::TandrelCloudClient(std::unique_ptr<PinnedHttpClient> httpClient, ProtectedStore* storage)
    : http_(std::move(httpClient)), storage_(storage), baseUrl_(CloudConfig::current().baseUrl()) {
    delay_ = [](std::chrono::milliseconds wait) -> QCoro::Task<void> { co_await QCoro::sleepFor(wait); };
    // Milliseconds scaled to microseconds, the unit that retryWaitMs takes.
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
    log_ = [](const QString& line) { qDebug().noquote() << "[TandrelCloud]" << line; };
}

TandrelCloudClient::~TandrelCloudClient() = default;

ProtectedStore& TandrelCloudClient::storage() const { return storage_ ? *storage_ : Platform::protectedStore(); }

void TandrelCloudClient::log(const QString& line) const {
    if (log_)
        log_(line);
}

// Without an access token the request still goes out, only without the Authorization header; login
// and registration depend on that.
TandrelCloudClient::Headers TandrelCloudClient::authHeaders() const {
    Headers headers{{QByteArray("Content-Type"), QByteArray("application/json")}};
    if (accessToken_)
        headers.append({QByteArray("Authorization"), "Bearer " + accessToken_->toUtf8()});
    return headers;
}

// One attempt, with no retry and no judgement of the status. The parameters are taken by value
// because they must outlive the suspension.
QCoro::Task<HttpReply> TandrelCloudClient::send(QByteArray method, QString path, std::optional<Body> body) {
    HttpRequest request;
    request.method = std::move(method);
    // The path is appended as it is, so it has to bring its leading slash.
    request.url = QUrl(baseUrl_ + path);
    // Read now, so that a repeat after a refresh carries the new token.
    request.headers = authHeaders();
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    request.timeout = timeLimit_;
    HttpReply reply = co_await http_->send(std::move(request));
    co_return reply;
}

QCoro::Task<HttpReply> TandrelCloudClient::sendPost(QString path, Body body) {
    return send(QByteArrayLiteral("POST"), std::move(path), std::move(body));
}

QCoro::Task<HttpReply> TandrelCloudClient::sendPut(QString path, Body body) {
    return send(QByteArrayLiteral("PUT"), std::move(path), std::move(body));
}

QCoro::Task<HttpReply> TandrelCloudClient::sendGet(QString path) {
    return send(QByteArrayLiteral("GET"), std::move(path), std::nullopt);
}

QCoro::Task<HttpReply> TandrelCloudClient::sendDelete(QString path) {
    return send(QByteArrayLiteral("DELETE"), std::move(path), std::nullopt);
}

// Wait before the next attempt after failed attempt `k`, counted from 0: 200 ms doubled each time,
// plus up to half of that as jitter, so that clients failing together do not return together. That
// gives 200 to 300 ms for k = 0 and 400 to 600 ms for k = 1. With k = 1 and a clock of 0, r is
// 0x79B1 = 31153, the jitter 400 * 0.5 * 31153 / 65535, rounded to 95, and the wait 495 ms.
int TandrelCloudClient::retryWaitMs(int k, qint64 wallClockMicros) {
    const int base = 200 << k;
    const quint32 spread = static_cast<quint32>(k) * 0x9E3779B1u;  // modulo 2^32
    // The mask keeps r within 0 to 65535, so that dividing by 65535 gives a share from 0 to 1.
    const quint32 r = static_cast<quint32>((static_cast<quint64>(wallClockMicros) ^ spread) & 0xFFFFu);
    const long jitter = std::lround(base * 0.5 * r / 65535.0);
    return base + static_cast<int>(jitter);
}

// For POST and PUT: after a timeout the server may already have carried out the request, so a
// timeout goes to the caller instead of being repeated.
QCoro::Task<HttpReply> TandrelCloudClient::withRetry(Attempt attempt) { return retrying(std::move(attempt), false); }

// For GET and DELETE, where asking again aims at the same end state, so a timeout is repeated like
// a lost connection.
QCoro::Task<HttpReply> TandrelCloudClient::withRetryOnTimeout(Attempt attempt) {
    return retrying(std::move(attempt), true);
}

// Runs `attempt` until it yields a reply, whatever its status, or until attemptsPerCall tries have
// failed. `attempt` must start a fresh request each time it is called.
QCoro::Task<HttpReply> TandrelCloudClient::retrying(Attempt attempt, bool retryTimeouts) {
    const QString word = retryTimeouts ? QStringLiteral("Netzwerkfehler") : QStringLiteral("Verbindungsfehler");
    for (int k = 0;; ++k) {
        // The failure is carried out of the handler because C++ allows no co_await inside a catch
        // block, and the wait below needs one.
        std::exception_ptr failure;
        QString errorText;
        try {
            QCoro::Task<HttpReply> pending = attempt();
            HttpReply reply = co_await std::move(pending);
            co_return reply;
        } catch (const ClientClosedException&) {
            // Closed by the owner going away: nothing to repeat, and no member may be touched.
            throw;
        } catch (const RequestTimeoutException& e) {
            if (!retryTimeouts)
                throw;
            failure = std::current_exception();
            errorText = e.message();
        } catch (const SocketException& e) {
            failure = std::current_exception();
            errorText = e.message();
        } catch (const HttpClientException& e) {
            failure = std::current_exception();
            errorText = e.message();
        }
        // TLS and every other error passed through above, unchanged.
        if (k + 1 >= attemptsPerCall)
            std::rethrow_exception(failure);
        // k + 2 in the log is the number of the coming attempt: after the first failure, k = 0, it
        // reads 2.
        const int wait = retryWaitMs(k, clock_());
        log(QStringLiteral("%1, Retry in %2 ms (Versuch %3/%4): %5")
                .arg(word)
                .arg(wait)
                .arg(k + 2)
                .arg(attemptsPerCall)
                .arg(errorText));
        co_await delay_(std::chrono::milliseconds(wait));
    }
}

// `call` runs at most twice, each time with its own full set of retries. If the refresh fails, the
// caller gets the first 401 reply rather than an exception; if the repeat is refused too, that
// second reply is returned and no further refresh follows.
QCoro::Task<HttpReply> TandrelCloudClient::withRefreshRule(Attempt call) {
    QCoro::Task<HttpReply> first = call();
    HttpReply reply = co_await std::move(first);
    if (reply.status != 401 || !refreshToken_)
        co_return reply;
    const bool refreshed = co_await refreshSession();
    if (!refreshed)
        co_return reply;
    QCoro::Task<HttpReply> repeat = call();
    HttpReply again = co_await std::move(repeat);
    co_return again;
}

QCoro::Task<HttpReply> TandrelCloudClient::apiPost(QString path, Body body) {
    // Both lambdas hold copies of path and body, and each run copies them again, because the send
    // consumes its arguments and a retry or a repeat needs them whole. The inner one is repeated
    // on connection failures, the outer one after a refresh.
    Attempt call = [this, path, body] {
        Attempt attempt = [this, path, body] { return sendPost(path, body); };
        return withRetry(std::move(attempt));
    };
    return withRefreshRule(std::move(call));
}

QCoro::Task<HttpReply> TandrelCloudClient::apiPut(QString path, Body body) {
    Attempt call = [this, path, body] {
        Attempt attempt = [this, path, body] { return sendPut(path, body); };
        return withRetry(std::move(attempt));
    };
    return withRefreshRule(std::move(call));
}

QCoro::Task<HttpReply> TandrelCloudClient::apiGet(QString path) {
    Attempt call = [this, path] {
        Attempt attempt = [this, path] { return sendGet(path); };
        return withRetryOnTimeout(std::move(attempt));
    };
    return withRefreshRule(std::move(call));
}

QCoro::Task<HttpReply> TandrelCloudClient::apiDelete(QString path) {
    Attempt call = [this, path] {
        Attempt attempt = [this, path] { return sendDelete(path); };
        return withRetryOnTimeout(std::move(attempt));
    };
    return withRefreshRule(std::move(call));
}

// Brings the session a new access token and tells whether that worked. There is no suspension
// between testing runningRefresh_ and setting it, so callers on one thread cannot start two
// refreshes that both send the same refresh token.
QCoro::Task<bool> TandrelCloudClient::refreshSession() {
    if (!refreshToken_)
        co_return false;
    if (runningRefresh_) {
        // A named awaiter: GCC 12 mishandles temporaries with destructors inside co_await.
        RefreshFlight::Awaiter waiting{runningRefresh_};
        const bool shared = co_await waiting;
        co_return shared;
    }
    auto flight = std::make_shared<RefreshFlight>();
    // Published before the first co_await, so that calls arriving while the request is under way
    // find the flight and join it.
    runningRefresh_ = flight;
    bool result = false;
    try {
        result = co_await performRefresh();
    } catch (const ClientClosedException&) {
        // Frees the waiters through the local pointer only. The client may be gone by now, so
        // runningRefresh_ is left alone.
        flight->finish(false);
        throw;
    } catch (...) {
        result = false;
    }
    // Cleared before finish, so that a waiter resumed there that needs another refresh starts a
    // new one instead of reading this result again. The comparison keeps a flight from clearing a
    // different one.
    if (runningRefresh_ == flight)
        runningRefresh_.reset();
    flight->finish(result);
    co_return result;
}

// Requires refreshToken_ to be set, which refreshSession checks. The request goes straight to
// http_: through apiPost, a 401 would call refreshSession again, which would then wait for the
// very flight that is waiting for this reply.
QCoro::Task<bool> TandrelCloudClient::performRefresh() {
    // A copy, because the member can change during the request; comparing the two afterwards shows
    // whether the session is still the same.
    const QString sentToken = *refreshToken_;
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = QUrl(baseUrl_ + QStringLiteral("/auth/refresh"));
    request.headers = {{QByteArray("Content-Type"), QByteArray("application/json")}};
    Body body = Body::object();
    body["refreshToken"] = utf8(sentToken);
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = timeLimit_;

    HttpReply reply;
    std::optional<QString> newToken;
    std::optional<QString> newRefreshToken;
    try {
        reply = co_await http_->send(std::move(request));
        if (reply.status == 200) {
            const nlohmann::ordered_json data = reply.json();
            const auto token = data.find("token");
            // A 200 reply with, say, an empty "token" leaves newToken unset and is handled below
            // like a refusal.
            if (data.is_object() && token != data.end() && token->is_string() && !token->get<std::string>().empty()) {
                newToken = QString::fromStdString(token->get<std::string>());
                newRefreshToken = refreshTokenOf(data);
            }
        }
    } catch (const ClientClosedException&) {
        throw;
    } catch (const std::exception& e) {
        // No connection, timeout or an undecodable reply: the session stays.
        log(QStringLiteral("Token refresh failed: %1").arg(errorText(e)));
        co_return false;
    }
    if (refreshToken_ != sentToken) {
        // Signed out or signed in anew meanwhile: this answer belongs to a session that is gone.
        co_return false;
    }
    if (newToken) {
        // Memory comes before the store, so that calls made while the write is suspended already
        // carry the new token.
        accessToken_ = newToken;
        co_await writeSecureValue(tokenKey(), *newToken);
        // A reply without a new refresh token leaves the current one in use, both in memory and in
        // the store.
        if (newRefreshToken) {
            refreshToken_ = newRefreshToken;
            co_await writeSecureValue(refreshTokenKey(), *newRefreshToken);
        }
        co_return true;
    }
    if (reply.status != 200)
        log(QStringLiteral("Token refresh failed: status %1.").arg(reply.status));
    // Reached only when the server has answered without a usable token; a failed connection
    // returned earlier and kept the session.
    co_await endSessionAfterRefusedRefresh();
    co_return false;
}

// Forgets both tokens, in memory first, so that no call made during the deletions still sends
// them. Unlike disconnect, it keeps the email and the user id.
QCoro::Task<void> TandrelCloudClient::endSessionAfterRefusedRefresh() {
    accessToken_.reset();
    refreshToken_.reset();
    connected_ = false;
    co_await deleteSecureValue(tokenKey());
    co_await deleteSecureValue(refreshTokenKey());
}

// Builds the exception for the caller to throw. Only a 401 counts as denied; other statuses get
// the unknown kind.
TandrelCloudException TandrelCloudClient::refusal(QString prefix, const HttpReply& reply) {
    return TandrelCloudException(prefix + errorMessageFor(reply),
                                 reply.status == 401 ? ErrorKind::denied : ErrorKind::unknown);
}

// A known "code" in the JSON body wins over the status: a 401 with "account_locked" gives the text
// for the locked account, not the one for 401. `isAuthRequest` changes the texts for 401 and 409,
// since during a login a 401 speaks of the credentials entered, not of the session.
QString TandrelCloudClient::errorMessageFor(const HttpReply& reply, bool isAuthRequest) {
    static const QList<QPair<std::string, QString>> codes = {
        {"invalid_credentials", QStringLiteral("Ungueltige Anmeldedaten.")},
        {"rate_limit_exceeded", QStringLiteral("Zu viele Anfragen. Bitte spaeter erneut versuchen.")},
        {"account_locked", QStringLiteral("Konto vorruebergehend gesperrt. Bitte spaeter erneut versuchen.")},
        {"token_expired", QStringLiteral("Sitzung abgelaufen. Bitte erneut anmelden.")},
        {"server_error", QStringLiteral("Server-Fehler. Bitte spaeter erneut versuchen.")},
        {"email_taken", QStringLiteral("Diese E-Mail-Adresse wird bereits verwendet.")},
    };
    const QString text = reply.text();
    if (!text.isEmpty()) {
        const std::string utf8 = text.toStdString();
        nlohmann::ordered_json data;
        try {
            // A body that is not JSON leaves `data` null, so the object test fails and the status
            // decides.
            data = json::parse(utf8);
        } catch (const JsonSyntaxError&) {
        }
        if (data.is_object()) {
            const auto code = data.find("code");
            if (code != data.end() && code->is_string()) {
                for (const auto& [name, message] : codes) {
                    if (code->get<std::string>() == name)
                        return message;
                }
            }
        }
    }
    const int status = reply.status;
    if (status == 400)
        return QStringLiteral("Ungueltige Anfrage.");
    if (status == 401)
        return isAuthRequest ? QStringLiteral("Ungueltige Anmeldedaten.") : QStringLiteral("Nicht autorisiert.");
    if (status == 403)
        return QStringLiteral("Zugriff verweigert.");
    if (status == 404)
        return QStringLiteral("Nicht gefunden.");
    if (status == 409)
        return isAuthRequest ? QStringLiteral("Anmeldung fehlgeschlagen.")
                             : QStringLiteral("Konflikt mit aktuellem Zustand.");
    if (status == 429)
        return QStringLiteral("Zu viele Anfragen. Bitte spaeter erneut versuchen.");
    // Also takes in success codes the caller did not expect: a login answered with 201 and no
    // known code reads "Server-Fehler (Status: 201)".
    if (status < 500)
        return QStringLiteral("Server-Fehler (Status: %1)").arg(status);
    return QStringLiteral("Server-Fehler. Bitte spaeter erneut versuchen.");
}

// Both conditions are needed: after connect with only a refresh token and no network, connected_
// is true while the access token is still missing.
void TandrelCloudClient::requireSession() const {
    if (!accessToken_ || !connected_)
        throw cloudSignedOutError();
}

// A failed write is logged by its key, without the value, and does not throw: the session goes on
// in memory, though the next start may not find it.
QCoro::Task<void> TandrelCloudClient::writeSecureValue(QString key, QString value) {
    bool failed = false;
    try {
        co_await storage().write(key, value);
    } catch (...) {
        failed = true;
    }
    if (failed)
        log(QStringLiteral("SecureStorage write failed for key %1.").arg(key));
}

QCoro::Task<void> TandrelCloudClient::deleteSecureValue(QString key) {
    bool failed = false;
    try {
        co_await storage().remove(key);
    } catch (...) {
        failed = true;
    }
    if (failed)
        log(QStringLiteral("SecureStorage delete failed for key %1.").arg(key));
}

// A failed read looks to the caller like an entry that does not exist; only the log tells them
// apart.
QCoro::Task<std::optional<QString>> TandrelCloudClient::readSecureValue(QString key) {
    std::optional<QString> value;
    bool failed = false;
    try {
        value = co_await storage().read(key);
    } catch (...) {
        failed = true;
    }
    if (failed)
        log(QStringLiteral("SecureStorage read failed for key %1.").arg(key));
    co_return std::optional<QString>(value);
}

QCoro::Task<void> TandrelCloudClient::login(QString email, QString password) {
    co_await authenticate(QStringLiteral("/auth/login"), 200, std::move(email), std::move(password));
}

QCoro::Task<void> TandrelCloudClient::registerAccount(QString email, QString password) {
    co_await authenticate(QStringLiteral("/auth/register"), 201, std::move(email), std::move(password));
}

// Shared by login and registration, which differ only in path and expected status. Any other
// status throws before the session is touched.
QCoro::Task<void> TandrelCloudClient::authenticate(QString path, int expectedStatus, QString email, QString password) {
    Body body = Body::object();
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    const HttpReply reply = co_await apiPost(path, std::move(body));
    if (reply.status != expectedStatus)
        throw TandrelCloudException(errorMessageFor(reply, true));

    // Everything is read before anything changes: a malformed reply leaves the session as it was.
    const nlohmann::ordered_json data = reply.json();
    const QString token = QString::fromStdString(data.at("token").get<std::string>());
    std::optional<QString> user;
    const auto userIt = data.find("user");
    // The user id is optional: a reply without it signs in all the same and leaves userId_ empty.
    if (userIt != data.end() && !userIt->is_null()) {
        const auto id = userIt->find("id");
        if (id != userIt->end() && !id->is_null())
            user = QString::fromStdString(id->get<std::string>());
    }
    const std::optional<QString> newRefreshToken = refreshTokenOf(data);

    // These assignments run without a suspension between them, so no other coroutine on this
    // thread sees the new token beside the old email.
    accessToken_ = token;
    email_ = email;
    userId_ = user;
    connected_ = true;
    if (newRefreshToken)
        refreshToken_ = newRefreshToken;

    co_await writeSecureValue(tokenKey(), token);
    co_await writeSecureValue(emailKey(), email);
    if (user)
        co_await writeSecureValue(userIdKey(), *user);
    if (newRefreshToken)
        co_await writeSecureValue(refreshTokenKey(), *newRefreshToken);
}

// Skips withRefreshRule on purpose, so that connect sees the plain 401 and decides for itself
// between refreshing and ending the session.
QCoro::Task<HttpReply> TandrelCloudClient::verifySession() {
    Attempt attempt = [this] { return sendGet(QStringLiteral("/auth/verify")); };
    HttpReply reply = co_await withRetryOnTimeout(std::move(attempt));
    co_return reply;
}

// Restores the stored session and asks the server about it. It returns normally when the server
// cannot be reached, and throws when nothing is stored or the session is refused.
QCoro::Task<void> TandrelCloudClient::connect() {
    accessToken_ = co_await readSecureValue(tokenKey());
    refreshToken_ = co_await readSecureValue(refreshTokenKey());
    email_ = co_await readSecureValue(emailKey());
    userId_ = co_await readSecureValue(userIdKey());
    log(QStringLiteral("connect: authToken=%1, refreshToken=%2")
            .arg(accessToken_ ? QStringLiteral("true") : QStringLiteral("false"),
                 refreshToken_ ? QStringLiteral("true") : QStringLiteral("false")));
    // One of the two tokens is enough: with only a refresh token, a 401 to the check below leads
    // to a new access token.
    if (!accessToken_ && !refreshToken_)
        throw cloudSignInFirstError();
    connected_ = true;

    int status = 0;
    try {
        const HttpReply reply = co_await verifySession();
        status = reply.status;
    } catch (const ClientClosedException&) {
        throw;
    } catch (const std::exception& e) {
        // Offline: keep the stored session, so that the program starts without the network.
        log(QStringLiteral("connect: Sitzungsprüfung nicht möglich: %1").arg(errorText(e)));
        co_return;
    }
    // Only a 401 speaks against the session; a server error such as 500 leaves it connected.
    if (status != 401)
        co_return;
    // Nothing is left to renew the session with, so the refused access token is dropped here and
    // in the store, where the next start would load it again.
    if (!refreshToken_) {
        accessToken_.reset();
        connected_ = false;
        co_await deleteSecureValue(tokenKey());
        throw TandrelCloudException(sessionExpiredText, ErrorKind::denied);
    }
    const bool refreshed = co_await refreshSession();
    if (!refreshed)
        throw TandrelCloudException(sessionExpiredText, ErrorKind::denied);
}

QCoro::Task<void> TandrelCloudClient::disconnect() {
    if (accessToken_) {
        try {
            // Sent while the tokens are still there, because the request has to carry the access
            // token of the session it ends.
            const HttpReply ignored = co_await apiPost(QStringLiteral("/auth/logout"), Body::object());
            Q_UNUSED(ignored);
        } catch (const ClientClosedException&) {
            throw;
        } catch (...) {
            // Logging out never fails; the session is forgotten locally all the same.
        }
    }
    // Cleared before the first deletion suspends. A refresh still waiting for its reply then finds
    // refreshToken_ changed and discards the answer instead of reviving the session.
    accessToken_.reset();
    refreshToken_.reset();
    email_.reset();
    userId_.reset();
    connected_ = false;
    co_await deleteSecureValue(tokenKey());
    co_await deleteSecureValue(refreshTokenKey());
    co_await deleteSecureValue(emailKey());
    co_await deleteSecureValue(userIdKey());
}

}  // namespace lockmere

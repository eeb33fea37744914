#include "app/core/errors/Exceptions.h"
#include "app/platform/network/TransportErrors.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lockmere;
using namespace lockmere::test;
using standin::Request;
using standin::Response;

class TandrelCloudClientTest : public CloudFixture {};

// --- Retry -----------------------------------------------------------------------------------

namespace {

// One scripted outcome of an attempt: two kinds of reply and six kinds of failure.
enum class Step { reply200, reply500, socket, httpClient, closed, timeout, tls, other };

// As a coroutine it keeps a thrown exception in its task and raises it when the client awaits the
// attempt, the same way a real request fails.
QCoro::Task<HttpReply> perform(Step step) {
    switch (step) {
        case Step::reply200:
            co_return HttpReply{200, {}, "ok"};
        case Step::reply500:
            co_return HttpReply{500, {}, {}};
        case Step::socket:
            throw SocketException(QStringLiteral("Connection refused"));
        case Step::httpClient:
            throw HttpClientException(QStringLiteral("protocol"));
        case Step::closed:
            throw ClientClosedException(QStringLiteral("closed"));
        case Step::timeout:
            throw RequestTimeoutException(QStringLiteral("timeout"));
        case Step::tls:
            throw TlsException(QStringLiteral("handshake"));
        case Step::other:
            throw std::logic_error("other");
    }
    co_return HttpReply{};
}

}  // namespace

TEST_F(TandrelCloudClientTest, RetryRepeatsOnlyConnectionFailures) {
    struct Case {
        const char* name;
        // Chooses withRetryOnTimeout instead of withRetry; the two differ in whether a timeout
        // counts as a reason to try again.
        bool onTimeout;
        std::vector<Step> steps;
        int attempts;
        int status;  // 0: the last error is rethrown
    };
    // Three attempts are the limit. Rows that forbid a retry still end in reply200, so a wrong
    // second attempt would succeed and be noticed instead of failing in the same way.
    const std::vector<Case> cases = {
        {"reply at once", false, {Step::reply200}, 1, 200},
        {"500 is a reply, no retry", false, {Step::reply500}, 1, 500},
        {"socket then reply", false, {Step::socket, Step::reply200}, 2, 200},
        {"http client error then reply", true, {Step::httpClient, Step::reply200}, 2, 200},
        {"three socket errors", false, {Step::socket, Step::socket, Step::socket}, 3, 0},
        {"timeout not repeated for writes", false, {Step::timeout, Step::reply200}, 1, 0},
        {"timeout repeated for reads", true, {Step::timeout, Step::timeout, Step::reply200}, 3, 200},
        {"three timeouts for reads", true, {Step::timeout, Step::timeout, Step::timeout}, 3, 0},
        {"tls never repeated", true, {Step::tls, Step::reply200}, 1, 0},
        {"closed client never repeated", true, {Step::closed, Step::reply200}, 1, 0},
        {"other errors never repeated", true, {Step::other, Step::reply200}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        logs.clear();
        int calls = 0;
        // Each attempt takes the next step of the row, and `calls` counts how many the client
        // really asked for.
        TandrelCloudClient::Attempt attempt = [&calls, &c] { return perform(c.steps.at(calls++)); };
        auto run = [&] { return c.onTimeout ? client->withRetryOnTimeout(attempt) : client->withRetry(attempt); };
        if (c.status != 0) {
            EXPECT_EQ(runTask(run()).status, c.status);
        } else {
            try {
                runTask(run());
                ADD_FAILURE() << "no error";
            } catch (const std::exception&) {
                // The error of the last attempt, unchanged.
                const Step last = c.steps.at(calls - 1);
                EXPECT_TRUE(last != Step::reply200 && last != Step::reply500);
            }
        }
        EXPECT_EQ(calls, c.attempts);
        // Waits and log lines lie between attempts, so three attempts give two of each and a
        // single attempt gives none.
        ASSERT_EQ(static_cast<int>(waits.size()), c.attempts - 1);
        // The first wait is 200 ms plus up to 100 of jitter, the second 400 plus up to 200. Only
        // the range is checked here, because the jitter depends on the clock.
        if (waits.size() >= 1) {
            EXPECT_GE(waits[0], 200);
            EXPECT_LE(waits[0], 300);
        }
        if (waits.size() >= 2) {
            EXPECT_GE(waits[1], 400);
            EXPECT_LE(waits[1], 600);
        }
        EXPECT_EQ(logs.size(), c.attempts - 1);
    }
}

TEST_F(TandrelCloudClientTest, RetryLogsTheComingAttempt) {
    // A clock fixed at 0 makes the jitter repeatable, so the log lines can be compared word for
    // word: 200 ms for the first wait and 495 for the second.
    client->setWallClock([] { return qint64(0); });
    int calls = 0;
    TandrelCloudClient::Attempt refused = [&calls] {
        ++calls;
        return perform(Step::socket);
    };
    EXPECT_THROW(runTask(client->withRetry(refused)), SocketException);
    EXPECT_EQ(logs, (QStringList{"Verbindungsfehler, Retry in 200 ms (Versuch 2/3): Connection refused",
                                 "Verbindungsfehler, Retry in 495 ms (Versuch 3/3): Connection refused"}));
    logs.clear();
    TandrelCloudClient::Attempt slow = [] { return perform(Step::timeout); };
    EXPECT_THROW(runTask(client->withRetryOnTimeout(slow)), RequestTimeoutException);
    ASSERT_EQ(logs.size(), 2);
    // Timeouts are logged under another word than refused connections, but with the same wait and
    // the same count. "2/3" names the attempt that follows the wait, not the one that failed.
    EXPECT_TRUE(logs[0].startsWith("Netzwerkfehler, Retry in 200 ms (Versuch 2/3): "));
}

// The owner goes away while a call waits: the call ends as closed, without a retry and without
// touching the gone client (its clock, log and delay).
TEST_F(TandrelCloudClientTest, DestroyedClientEndsItsCallsWithoutRetry) {
    signIn();
    server->on("GET", "/api/data", [](const Request&) {
        Response held = Response::empty(200);
        // A held reply keeps the request open, so the call is certain to be waiting when the
        // client is destroyed.
        held.delayMs = Response::kHeld;
        return held;
    });
    // The task starts running when it is created, so the request goes out although nothing awaits
    // it yet.
    QCoro::Task<HttpReply> call = client->apiGet(QStringLiteral("/data"));
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    client.reset();
    // The task outlives its client and is awaited only now. It must end with an exception of its
    // own instead of hanging or going on with the retry.
    EXPECT_THROW(runTask(std::move(call)), ClientClosedException);
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(server->count("GET", "/api/data"), 1);
}

// The wait is a base of 200 or 400 ms plus a share of half that base. The share comes from the low
// 16 bits of the clock, XORed with the low 16 bits of k × 0x9E3779B1. For k = 1 and clock 0 that
// leaves 0x79B1 = 31153; 31153 of 65535 is about 0.475, and 0.475 × 200 gives the 95 in 495.
TEST(TandrelCloudRetryWait, JitterFollowsTheClock) {
    struct Case {
        int k;
        qint64 micros;
        int wait;
    };
    const std::vector<Case> cases = {
        {0, 0, 200},      {0, 0xFFFF, 300},
        {0, 0x8000, 250}, {0, 0x7FFFFFFF0000LL, 200},  // only the low 16 bits count
        {1, 0x79B1, 400},                              // 1 × 0x9E3779B1 ends in 0x79B1
        {1, 0, 495},      {1, 0x79B1 ^ 0xFFFF, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TandrelCloudClient::retryWaitMs(c.k, c.micros), c.wait) << c.k << " " << c.micros;
}

TEST_F(TandrelCloudClientTest, CallsThroughTheNetworkRetryAsTheirMethodAllows) {
    server->on("POST", "/api/slow", [](const Request&) { return Response::json(200, {}, 2000); });
    server->on("GET", "/api/slow", [](const Request&) { return Response::json(200, {}, 2000); });
    server->on("DELETE", "/api/slow", [](const Request&) { return Response::json(200, {}, 2000); });
    // The replies take 2000 ms, so with a limit of 150 each attempt times out.
    client->setRequestTimeLimit(std::chrono::milliseconds(150));
    // Attempts are counted by the client's retry waits: on a loaded machine an attempt can time
    // out before its request has even reached the stand-in.
    waits.clear();
    // After a timeout the server may already have carried out the write, so a POST is not sent
    // again.
    EXPECT_THROW(runTask(client->apiPost(QStringLiteral("/slow"), {{"a", 1}})), RequestTimeoutException);
    EXPECT_TRUE(waits.empty());
    EXPECT_LE(server->count("POST", "/api/slow"), 1);
    // A read and a delete can be repeated without doing more than once would: two waits mean three
    // attempts.
    EXPECT_THROW(runTask(client->apiGet(QStringLiteral("/slow"))), RequestTimeoutException);
    EXPECT_EQ(waits.size(), 2u);
    waits.clear();
    EXPECT_THROW(runTask(client->apiDelete(QStringLiteral("/slow"))), RequestTimeoutException);
    EXPECT_EQ(waits.size(), 2u);

    CloudConfig refused = config;
    // Nothing listens on this port, so the connection is refused before any request is sent. That
    // makes a repeat harmless even for a POST, and here it gets all three attempts.
    refused.backendPort = closedPort();
    useConfig(refused);
    waits.clear();
    EXPECT_THROW(runTask(client->apiPost(QStringLiteral("/x"), TandrelCloudClient::Body::object())), SocketException);
    EXPECT_EQ(waits.size(), 2u);
}

TEST_F(TandrelCloudClientTest, PinMismatchIsNotRetriedAndSendsNothing) {
    CloudConfig unpinned = config;
    unpinned.pinSetB = {standin::TestCertificate::make(QStringLiteral("other")).pin()};
    useConfig(unpinned);
    server->on("POST", "/api/auth/login", [](const Request&) { return Response::json(200, {{"token", "A1"}}); });
    EXPECT_THROW(runTask(client->login(QStringLiteral("anna@example.org"), QStringLiteral("pw"))), TlsException);
    // The login body carries the password, so the mismatch has to end the connection before any
    // request is written. No session and no stored value may come of it either.
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(store->values.isEmpty());
}

// --- Requests --------------------------------------------------------------------------------

TEST_F(TandrelCloudClientTest, RequestsCarryJsonAndTheBearerToken) {
    server->on("PUT", "/api/vaults/v1", [](const Request&) { return Response::empty(200); });
    server->on("GET", "/api/vaults/v1", [](const Request&) { return Response::empty(200); });
    server->on("DELETE", "/api/vaults/v1", [](const Request&) { return Response::empty(200); });

    // The body keeps its keys in the order they were added, which is why the bytes below start
    // with zeta and not with alpha.
    TandrelCloudClient::Body body = TandrelCloudClient::Body::object();
    body["zeta"] = 1;
    body["alpha"] = "ä";
    // This value does not fit into 32 bits and has to arrive as a whole number, without an
    // exponent or a fraction.
    body["big"] = 1700000000123LL;
    runTask(client->apiPut(QStringLiteral("/vaults/v1"), body));  // not signed in: no token
    signIn();
    runTask(client->apiGet(QStringLiteral("/vaults/v1")));
    runTask(client->apiDelete(QStringLiteral("/vaults/v1")));

    const QList<Request>& seen = server->requests();
    // The sign-in sends a request of its own and takes index 1, so the authorized calls are at 2
    // and 3.
    ASSERT_EQ(seen.size(), 4);  // put, login, get, delete
    EXPECT_EQ(seen[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(seen[0].header("Authorization").has_value());
    EXPECT_EQ(seen[0].body, QByteArray(R"({"zeta":1,"alpha":"ä","big":1700000000123})"));
    EXPECT_EQ(seen[1].body, QByteArray(R"({"email":"anna@example.org","password":"pw"})"));
    for (int i : {2, 3}) {
        EXPECT_EQ(seen[i].header("Authorization"), QByteArray("Bearer A1"));
        EXPECT_EQ(seen[i].header("Content-Type"), QByteArray("application/json"));
        EXPECT_TRUE(seen[i].body.isEmpty());
    }
    EXPECT_EQ(client->authHeaders().size(), 2);
}

TEST_F(TandrelCloudClientTest, GuardStopsCallsWithoutSession) {
    // Caught by hand, because the text of the exception is checked and not just its type.
    try {
        client->requireSession();
        ADD_FAILURE() << "no error";
    } catch (const TandrelCloudException& e) {
        EXPECT_EQ(e.message(), "Nicht bei Tandrel Cloud angemeldet.");
    }
    signIn();
    EXPECT_NO_THROW(client->requireSession());
}

// --- 401 and refresh -------------------------------------------------------------------------

namespace {

// 200 for the token "A2", 401 for any other.
Response needsA2(const Request& r) {
    if (r.header("Authorization") == QByteArray("Bearer A2"))
        return Response::json(200, {{"ok", true}});
    return Response::json(401, {{"code", "token_expired"}});
}

}  // namespace

TEST_F(TandrelCloudClientTest, Unauthorized401RefreshesOnceAndRepeats) {
    signIn();
    server->on("GET", "/api/data", needsA2);
    server->on("POST", "/api/auth/refresh", [](const Request&) {
        return Response::json(200, {{"token", "A2"}, {"refreshToken", "R2"}});
    });
    const HttpReply reply = runTask(client->apiGet(QStringLiteral("/data")));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(server->count("GET", "/api/data"), 2);
    ASSERT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    // The order is login, data, refresh, data, so the refresh is the last request but one.
    const Request& refresh = server->requests()[server->requests().size() - 2];
    EXPECT_EQ(refresh.path, "/api/auth/refresh");
    // The refresh identifies itself by the refresh token in its body; the refused access token is
    // not sent along.
    EXPECT_FALSE(refresh.header("Authorization").has_value());
    EXPECT_EQ(refresh.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(refresh.body, QByteArray(R"({"refreshToken":"R1"})"));
    EXPECT_EQ(client->accessToken(), QStringLiteral("A2"));
    EXPECT_EQ(client->refreshToken(), QStringLiteral("R2"));
    // The new pair must reach the store as well as the client. If only the memory were updated,
    // the next start would read the old tokens.
    EXPECT_EQ(store->values.value(TandrelCloudClient::tokenKey()), "A2");
    EXPECT_EQ(store->values.value(TandrelCloudClient::refreshTokenKey()), "R2");
    EXPECT_FALSE(client->isRefreshRunning());
}

TEST_F(TandrelCloudClientTest, ConcurrentUnauthorizedCallsShareOneRefresh) {
    signIn();
    server->on("GET", "/api/a", needsA2);
    server->on("POST", "/api/b", needsA2);
    // The delay of 600 ms keeps the refresh open while the second call gets its own 401, so that
    // call has to join the running refresh instead of starting another.
    server->on("POST", "/api/auth/refresh", [](const Request&) { return Response::json(200, {{"token", "A2"}}, 600); });
    auto both = [](TandrelCloudClient* c) -> QCoro::Task<std::pair<int, int>> {
        // Both tasks start when they are created, so the two requests are on their way before the
        // first co_await.
        QCoro::Task<HttpReply> first = c->apiGet(QStringLiteral("/a"));
        QCoro::Task<HttpReply> second = c->apiPost(QStringLiteral("/b"), TandrelCloudClient::Body::object());
        const HttpReply a = co_await std::move(first);
        const HttpReply b = co_await std::move(second);
        co_return std::make_pair(a.status, b.status);
    };
    const auto [a, b] = runTask(both(client.get()));
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    EXPECT_EQ(server->count("GET", "/api/a"), 2);
    // A 401 means the call was refused, so even a POST is sent again once the new token is there.
    EXPECT_EQ(server->count("POST", "/api/b"), 2);
    EXPECT_EQ(client->refreshToken(), QStringLiteral("R1"));  // a reply without one keeps it
}

TEST_F(TandrelCloudClientTest, RefreshOutcomes) {
    struct Case {
        const char* name;
        Response refresh;
        bool refreshed;
        bool sessionKept;
        std::optional<QString> refreshToken;
        QString log;
    };
    // A reply that can be read but brings no usable token ends the session, and so does status
    // 500. A reply that cannot be decoded says nothing about the session and leaves it as it was.
    // The refresh token may come as a plain text or as an object with a token inside; null counts
    // as not sent.
    const std::vector<Case> cases = {
        {"status 500 ends the session", Response::json(500, {}), false, false, std::nullopt,
         "Token refresh failed: status 500."},
        {"empty token ends the session", Response::json(200, {{"token", ""}}), false, false, std::nullopt, ""},
        {"token of another type ends the session", Response::json(200, {{"token", 5}}), false, false, std::nullopt, ""},
        {"object refresh token", Response::json(200, {{"token", "A2"}, {"refreshToken", {{"token", "R3"}}}}), true,
         true, QStringLiteral("R3"), ""},
        {"null refresh token keeps the old one", Response::json(200, {{"token", "A2"}, {"refreshToken", nullptr}}),
         true, true, QStringLiteral("R1"), ""},
        {"undecodable reply keeps the session", Response{200, "<html>", "text/html", 0, false}, false, true,
         QStringLiteral("R1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty store and a new client, since the row before may have
        // changed the tokens or ended the session.
        store->values.clear();
        client = makeClient();
        signIn();
        server->on("GET", "/api/data", needsA2);
        server->script("POST", "/api/auth/refresh", {c.refresh});
        const HttpReply reply = runTask(client->apiGet(QStringLiteral("/data")));
        // When the refresh brings no token, the caller gets the first 401 back instead of an
        // exception.
        EXPECT_EQ(reply.status, c.refreshed ? 200 : 401);
        EXPECT_EQ(client->isConnected(), c.sessionKept);
        EXPECT_EQ(client->refreshToken(), c.refreshToken);
        EXPECT_EQ(store->values.contains(TandrelCloudClient::tokenKey()), c.sessionKept);
        EXPECT_EQ(store->values.contains(TandrelCloudClient::refreshTokenKey()), c.sessionKept);
        // The e-mail and user id stay even when the session ends.
        EXPECT_EQ(client->email(), QStringLiteral("anna@example.org"));
        EXPECT_EQ(store->values.value(TandrelCloudClient::userIdKey()), "u1");
        if (!c.log.isEmpty())
            EXPECT_TRUE(logs.contains(c.log)) << logs.join('|').toStdString();
        if (!c.sessionKept) {
            EXPECT_THROW(client->requireSession(), TandrelCloudException);
        }
    }
}

TEST_F(TandrelCloudClientTest, RefreshIsAskedOnlyOnceAndNeverWithoutRefreshToken) {
    // This path answers 401 whatever the token, so even a successful refresh cannot cure it. A
    // client that refreshed on each 401 would loop here.
    server->on("GET", "/api/data", [](const Request&) { return Response::empty(401); });
    server->on("POST", "/api/auth/refresh", [](const Request&) { return Response::json(200, {{"token", "A2"}}); });
    // Without a refresh token the 401 comes back at once.
    EXPECT_EQ(runTask(client->apiGet(QStringLiteral("/data"))).status, 401);
    EXPECT_FALSE(runTask(client->refreshSession()));
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 0);
    // A second 401 after the refresh is returned as it is.
    signIn();
    EXPECT_EQ(runTask(client->apiGet(QStringLiteral("/data"))).status, 401);
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    // One request was sent before the sign-in and two after it: the first try and its single
    // repeat.
    EXPECT_EQ(server->count("GET", "/api/data"), 3);
}

TEST_F(TandrelCloudClientTest, RefreshTimeoutKeepsTheSession) {
    signIn();
    server->on("GET", "/api/data", needsA2);
    server->on("POST", "/api/auth/refresh", [](const Request&) {
        return Response::json(200, {{"token", "A2"}}, 5000);
    });
    // The refresh takes 5000 ms against a limit of 1000. A timeout does not show that the refresh
    // token is bad, so the user stays signed in and the call just returns its 401.
    client->setRequestTimeLimit(std::chrono::milliseconds(1000));
    EXPECT_EQ(runTask(client->apiGet(QStringLiteral("/data"))).status, 401);
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);  // the refresh itself is not repeated
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->accessToken(), QStringLiteral("A1"));
    EXPECT_EQ(store->values.value(TandrelCloudClient::refreshTokenKey()), "R1");
}

TEST_F(TandrelCloudClientTest, RefreshAnsweredAfterSignOutDoesNotRestoreTheSession) {
    signIn();
    server->on("GET", "/api/data", needsA2);
    server->on("POST", "/api/auth/logout", [](const Request&) {
        Response done = Response::empty(200);
        done.delayMs = 400;  // after the 401 has started the refresh
        return done;
    });
    server->on("POST", "/api/auth/refresh", [](const Request&) {
        // The answer comes at about 1200 ms, well after the sign-out has ended at about 400.
        // Storing A2 and R2 then would sign the user in again.
        return Response::json(200, {{"token", "A2"}, {"refreshToken", "R2"}}, 1200);
    });
    auto race = [](TandrelCloudClient* c) -> QCoro::Task<int> {
        // The call is started before the sign-out, so it still carries A1 and runs into the 401
        // that sets off the refresh.
        QCoro::Task<HttpReply> call = c->apiGet(QStringLiteral("/data"));
        QCoro::Task<void> signOut = c->disconnect();
        co_await std::move(signOut);
        const HttpReply reply = co_await std::move(call);
        co_return reply.status;
    };
    // The sign-out happens while the refresh is on its way; its answer is dropped.
    EXPECT_EQ(runTask(race(client.get())), 401);
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    EXPECT_FALSE(client->isConnected());
    EXPECT_FALSE(client->accessToken().has_value());
    EXPECT_FALSE(client->refreshToken().has_value());
    // A sign-out clears everything, e-mail and user id included, while a session ended by a failed
    // refresh keeps those two.
    EXPECT_TRUE(store->values.isEmpty());
}

// --- Error texts and exceptions --------------------------------------------------------------

TEST(TandrelCloudErrorText, StatusAndCodeChooseTheText) {
    struct Case {
        int status;
        QByteArray body;
        // Marks the reply to a sign-in or similar call, where the same status gets another text: a
        // bare 401 then reads as wrong credentials instead of a missing authorization.
        bool auth;
        QString text;
    };
    // A known code wins over the status: 500 with rate_limit_exceeded is shown as too many
    // requests. An unknown code, a code that is no text, an array, plain text or an empty body
    // leave the choice to the status. A status without a text of its own is shown with its number,
    // as with 418.
    const std::vector<Case> cases = {
        {409, R"({"code":"email_taken"})", true, "Diese E-Mail-Adresse wird bereits verwendet."},
        {409, R"({"code":"email_taken"})", false, "Diese E-Mail-Adresse wird bereits verwendet."},
        {401, R"({"code":"invalid_credentials"})", false, "Ungueltige Anmeldedaten."},
        {500, R"({"code":"rate_limit_exceeded"})", false, "Zu viele Anfragen. Bitte spaeter erneut versuchen."},
        {400, R"({"code":"account_locked"})", false, "Konto vorruebergehend gesperrt. Bitte spaeter erneut versuchen."},
        {401, R"({"code":"token_expired"})", false, "Sitzung abgelaufen. Bitte erneut anmelden."},
        {418, R"({"code":"server_error"})", false, "Server-Fehler. Bitte spaeter erneut versuchen."},
        {409, R"({"code":"unknown"})", false, "Konflikt mit aktuellem Zustand."},
        {409, R"({"code":7})", true, "Anmeldung fehlgeschlagen."},
        {404, R"(["email_taken"])", false, "Nicht gefunden."},
        {403, "not json", false, "Zugriff verweigert."},
        {400, "", false, "Ungueltige Anfrage."},
        {401, "", true, "Ungueltige Anmeldedaten."},
        {401, "", false, "Nicht autorisiert."},
        {429, "", false, "Zu viele Anfragen. Bitte spaeter erneut versuchen."},
        {418, "", false, "Server-Fehler (Status: 418)"},
        {200, "", true, "Server-Fehler (Status: 200)"},
        {302, "", false, "Server-Fehler (Status: 302)"},
        {500, "", false, "Server-Fehler. Bitte spaeter erneut versuchen."},
        {503, "<html>", true, "Server-Fehler. Bitte spaeter erneut versuchen."},
    };
    for (const Case& c : cases) {
        const HttpReply reply{c.status, {{"Content-Type", "application/json"}}, c.body};
        EXPECT_EQ(TandrelCloudClient::errorMessageFor(reply, c.auth), c.text) << c.status << " " << c.body.data();
    }
}

TEST(TandrelCloudReply, BodyIsReadInTheDeclaredCharset) {
    // In Latin-1 the bytes FC and DF are ü and ß. They are not valid UTF-8, so a wrong choice of
    // charset would show in the text.
    const QByteArray latin1 = QByteArray("Gr\xFC\xDF");
    const QByteArray utf8 = QStringLiteral("Grüß").toUtf8();
    // JSON without a charset is read as UTF-8, and the header name is found in lower case too. The
    // next two replies, plain text and no type at all, fall back to Latin-1.
    EXPECT_EQ((HttpReply{200, {{"content-type", "application/json"}}, utf8}).text(), QStringLiteral("Grüß"));
    EXPECT_EQ((HttpReply{200, {{"Content-Type", "text/plain"}}, latin1}).text(), QStringLiteral("Grüß"));
    EXPECT_EQ((HttpReply{200, {}, latin1}).text(), QStringLiteral("Grüß"));
    // A declared charset wins over the default of the type, also in quotes and capitals. The last
    // check shows the same for JSON that declares Latin-1.
    EXPECT_EQ((HttpReply{200, {{"Content-Type", "text/plain; charset=\"UTF-8\""}}, utf8}).text(),
              QStringLiteral("Grüß"));
    EXPECT_EQ((HttpReply{200, {{"Content-Type", "application/json; charset=iso-8859-1"}}, latin1}).text(),
              QStringLiteral("Grüß"));
}

TEST(TandrelCloudExceptions, RevokedAndConflictAreCloudExceptions) {
    const std::vector<std::function<void()>> throwers = {
        [] { throw TandrelCloudException(QStringLiteral("a")); },
        [] { throw TandrelCloudAccessRevokedException(QStringLiteral("b")); },
        [] { throw TandrelCloudConflictException(QStringLiteral("c"), 17); },
    };
    QStringList forms;
    for (const auto& thrower : throwers) {
        try {
            thrower();
        } catch (const TandrelCloudException& e) {
            // Caught by reference to the base class, the object keeps its real type, so each form
            // starts with the name of the class that was thrown.
            forms << e.toString();
        }
    }
    EXPECT_EQ(forms, (QStringList{"TandrelCloudException: a", "TandrelCloudAccessRevokedException: b",
                                  "TandrelCloudConflictException: c (serverLastModified=17)"}));
    EXPECT_THROW(throw TandrelCloudAccessRevokedException(QStringLiteral("x")), TandrelCloudAccessRevokedException);
}

// A refusal keeps the server's text; a 401 that the refresh did not cure is of kind `denied`, so
// that the screens ask for a new sign-in instead of reporting the server.
TEST_F(TandrelCloudClientTest, RefusalsCarryTheKindOfTheirStatus) {
    signIn();
    // This path answers 401 each time. The refresh succeeds and the upload is repeated, but the
    // second 401 stays and becomes the exception.
    server->on("PUT", "/api/vaults/v1", [](const Request&) {
        return Response::json(401, {{"code", "token_expired"}});
    });
    server->on("POST", "/api/auth/refresh", [](const Request&) { return Response::json(200, {{"token", "A2"}}); });
    server->on("GET", "/api/vaults/v2", [](const Request&) { return Response::json(500, {}); });
    // Gives back the kind and the text together, so one comparison covers both. A task that does
    // not fail yields "no failure", which none of the expected texts equals.
    const auto failureOf = [](auto&& task) -> std::pair<ErrorKind, QString> {
        try {
            runTask(std::forward<decltype(task)>(task));
        } catch (const TandrelCloudException& e) {
            return {e.errorKind(), e.message()};
        }
        return {ErrorKind::unknown, QStringLiteral("no failure")};
    };
    // The text has two parts: what was being done, then the sentence chosen by code and status.
    // Here token_expired picks the sentence about the expired session.
    EXPECT_EQ(failureOf(client->uploadVault(SyncTarget{QStringLiteral("v1"), QStringLiteral("Standard")},
                                            QStringLiteral("{}"))),
              std::make_pair(ErrorKind::denied,
                             QStringLiteral("Tresor konnte nicht hochgeladen werden: Sitzung abgelaufen. Bitte erneut "
                                            "anmelden.")));
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    // A 500 leads to no refresh and has no special kind, so the sync screens can show its text
    // instead of asking for a sign-in.
    EXPECT_EQ(failureOf(client->downloadVault(SyncTarget{QStringLiteral("v2"), QStringLiteral("Standard")})),
              std::make_pair(ErrorKind::unknown,
                             QStringLiteral("Tresor konnte nicht heruntergeladen werden: Server-Fehler. Bitte spaeter "
                                            "erneut versuchen.")));
}

/*
 * Sends requests through the pinned HTTP client to a TLS server on this machine and checks which
 * connections are accepted and how a failure reaches the caller. The fixture supplies the server,
 * its certificate and a matching configuration. A test that needs other settings changes a copy
 * and puts it into the current environment before creating the client, because a client created
 * without arguments takes its host and pins from there. Tests about time limits use hand-driven
 * timers and replies the server holds back, so they don't depend on real delays. The last test
 * needs no server and checks which message a sync failure turns into.
 */
#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/Exceptions.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/SyncFailureText.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// The port is read from the configuration passed in, so a test can aim the same request at another
// server or at a closed port by changing its copy. It must be set, as it is dereferenced
// unchecked. The host goes into the URL alone and can therefore differ from the one the client was
// made for.
HttpRequest postTo(const CloudConfig& config, const QString& host = QStringLiteral("127.0.0.1")) {
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://%1:%2/api/echo").arg(host).arg(*config.backendPort));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer secret-token"}};
    request.body = R"({"password":"secret"})";
    return request;
}

}  // namespace

class PinnedHttpClientTest : public CloudFixture {};

TEST_F(PinnedHttpClientTest, PinnedCertificateOfTheOwnHostIsAccepted) {
    server->on("POST", "/api/echo", [](const standin::Request& r) {
        return standin::Response::json(200, {{"n", r.body.size()}});
    });
    auto http = createPinnedHttpClient();
    const HttpReply reply = runTask(http->send(postTo(config)));
    EXPECT_EQ(reply.status, 200);
    // The handler answers with the size of the body it received: {"password":"secret"} is 21
    // bytes, so the reply shows that the body arrived whole and that the answer came back.
    EXPECT_EQ(reply.text(), R"({"n":21})");
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests()[0].body, R"({"password":"secret"})");
}

// An unpinned certificate, or the pinned one presented for another host name, ends the
// handshake with a TLS error before the request, its token or its body reach the server.
TEST_F(PinnedHttpClientTest, UnpinnedOrForeignHostIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        QStringList pins;
        QString clientHost;
        QString urlHost;
    };
    // A pin taken from a freshly made certificate that the server doesn't present, so it is well
    // formed but can't match.
    const QString otherPin = standin::TestCertificate::make(QStringLiteral("other")).pin();
    // The third row carries the right pin, but its client is made for localhost while the URL
    // names 127.0.0.1. A pin therefore counts just for the client's own host.
    const std::vector<Case> cases = {
        {"unpinned certificate", {otherPin}, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")},
        {"no pins at all", {}, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")},
        {"pinned but other host", {identity.pin()}, QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps its request list across the rows, so each row compares with the count
        // from before its own request.
        const int before = server->requests().size();
        auto http = createPinnedHttpClient(c.clientHost, c.pins);
        EXPECT_THROW(runTask(http->send(postTo(config, c.urlHost))), TlsException);
        EXPECT_EQ(server->requests().size(), before);
    }
    // One counted failure is enough here although three rows run. The zero below is the stronger
    // check: no handshake was completed in any row.
    EXPECT_GE(server->failedHandshakes(), 1);
    EXPECT_EQ(server->handshakes(), 0);
}

TEST_F(PinnedHttpClientTest, DefaultRootDoesNotTrustAnotherIssuer) {
    // The built-in root alone is trusted: a certificate from any other authority is refused
    // unless pinned, whatever the operating system would trust.
    const standin::TestCertificate authority = standin::TestCertificate::makeAuthority(QStringLiteral("Other CA"));
    const standin::TestCertificate leaf = standin::TestCertificate::make(QStringLiteral("leaf"), &authority);
    // The server gets the authority's certificate along with the leaf. The fixture's pins stay in
    // the copied configuration and belong to another certificate, so neither a pin nor the
    // built-in root vouches for this one.
    standin::CloudStandIn other(leaf, {authority.certificate});
    ASSERT_TRUE(other.start());
    CloudConfig changed = config;
    changed.backendPort = other.port();
    Environment::current().cloud = changed;
    auto http = createPinnedHttpClient();
    EXPECT_THROW(runTask(http->send(postTo(changed))), TlsException);
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(PinnedHttpClientTest, ChainOfTheTrustedRootNeedsNoPin) {
    const standin::TestCertificate authority = standin::TestCertificate::makeAuthority(QStringLiteral("Root"));
    const standin::TestCertificate leaf = standin::TestCertificate::make(QStringLiteral("leaf"), &authority);
    standin::CloudStandIn verified(leaf);
    ASSERT_TRUE(verified.start());
    verified.on("POST", "/api/echo", [](const standin::Request&) { return standin::Response::empty(204); });
    CloudConfig changed = config;
    changed.backendPort = verified.port();
    changed.trustedRootPem = authority.certificate.toPem();
    // With the pins for the backend host emptied, the chain up to the configured root is the one
    // thing left that can get the connection accepted.
    changed.pinSetB = {};
    Environment::current().cloud = changed;
    auto http = createPinnedHttpClient();
    EXPECT_EQ(runTask(http->send(postTo(changed))).status, 204);
}

TEST_F(PinnedHttpClientTest, PinSetIsChosenByHost) {
    CloudConfig changed = CloudConfig::defaults();
    Environment::current().cloud = changed;
    EXPECT_EQ(changed.pinSetA.size(), 2);
    EXPECT_EQ(changed.pinSetB.size(), 2);
    QStringList distinct = changed.pinSetA + changed.pinSetB;
    distinct.removeDuplicates();
    // Two sets of two pins give four entries, and three distinct ones mean that one pin occurs
    // twice.
    EXPECT_EQ(distinct.size(), 3);
    for (const QString& pin : distinct)
        EXPECT_EQ(pin.size(), 44);

    EXPECT_EQ(createPinnedHttpClient()->host(), changed.backendHost);
    EXPECT_EQ(createPinnedHttpClient()->pins(), changed.pinSetB);
    EXPECT_EQ(createPinnedHttpClient(changed.crashReportHost)->pins(), changed.pinSetA);
    // Set A needs an exact match with the crash-report host. The same name in capitals is a
    // different string here and gets set B, like any unrelated host.
    EXPECT_EQ(createPinnedHttpClient(changed.crashReportHost.toUpper())->pins(), changed.pinSetB);
    EXPECT_EQ(createPinnedHttpClient(QStringLiteral("example.org"))->pins(), changed.pinSetB);
    // Pins passed explicitly replace the choice by host.
    EXPECT_EQ(createPinnedHttpClient(std::nullopt, QStringList{QStringLiteral("x")})->pins(), QStringList{"x"});
    EXPECT_EQ(changed.baseUrl(), QStringLiteral("https://") + changed.backendHost + QStringLiteral("/api"));
}

TEST_F(PinnedHttpClientTest, TransportFailuresHaveTheirKinds) {
    server->on("POST", "/api/echo", [](const standin::Request&) {
        standin::Response slow = standin::Response::empty(200);
        slow.delayMs = standin::Response::kHeld;
        return slow;
    });
    ManualTimers timers;
    auto http = createPinnedHttpClient(std::nullopt, std::nullopt, timers);
    HttpRequest slow = postTo(config);
    slow.timeout = std::chrono::milliseconds(150);
    QCoro::Task<HttpReply> waiting = http->send(slow);
    // The clock may move only once the server holds the request. Advancing earlier would test a
    // time limit during connecting, not while waiting for the reply.
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    timers.advance(slow.timeout);
    EXPECT_THROW(runTask(std::move(waiting)), RequestTimeoutException);

    CloudConfig refused = config;
    refused.backendPort = closedPort();
    EXPECT_THROW(runTask(http->send(postTo(refused))), SocketException);

    // Closing comes last because the client is shared by the three checks and refuses further
    // requests afterwards.
    http->close();
    EXPECT_THROW(runTask(http->send(postTo(config))), HttpClientException);
}

TEST_F(PinnedHttpClientTest, RedirectIsReturnedNotFollowed) {
    server->on("POST", "/api/echo", [](const standin::Request&) {
        standin::Response moved = standin::Response::empty(302);
        return moved;
    });
    auto http = createPinnedHttpClient();
    EXPECT_EQ(runTask(http->send(postTo(config))).status, 302);
    // A followed redirect would have shown up as a second request.
    EXPECT_EQ(server->requests().size(), 1);
}

// Error statuses come back as replies with their bodies; a 400 too, which Qt reports as an
// invalid operation of the protocol.
TEST_F(PinnedHttpClientTest, ErrorStatusesAreReplies) {
    // The handler captures this by reference, so one registration answers with whatever code the
    // loop sets just before sending. The client is reused too, so an error status must leave it
    // usable.
    int status = 0;
    server->on("POST", "/api/echo", [&](const standin::Request&) {
        return standin::Response::json(status, {{"error", "nein"}});
    });
    auto http = createPinnedHttpClient();
    for (int code : {400, 401, 403, 404, 409, 429, 500, 503}) {
        SCOPED_TRACE(code);
        status = code;
        const HttpReply reply = runTask(http->send(postTo(config)));
        EXPECT_EQ(reply.status, code);
        EXPECT_EQ(reply.text(), R"({"error":"nein"})");
    }
}

TEST_F(PinnedHttpClientTest, ReplyOverTheLimitIsAnInvalidReply) {
    server->on("POST", "/api/echo", [](const standin::Request&) {
        return standin::Response{200, QByteArray(5000, 'x'), "text/plain", 0, false};
    });
    auto http = createPinnedHttpClient();
    HttpRequest request = postTo(config);
    request.maxReplyBytes = 1000;
    EXPECT_THROW(runTask(http->send(request)), InvalidReplyException);
    // The limit is inclusive: 5000 bytes fail against 1000 but pass against exactly 5000. The
    // second request also shows that the client still works after a refused reply.
    request.maxReplyBytes = 5000;
    EXPECT_EQ(runTask(http->send(request)).body.size(), 5000);
}

// The caller destroys the client while its request waits (its owner goes away): the request
// ends as closed, and only once the client is gone, from the event loop; a time limit that runs
// out afterwards changes nothing.
TEST_F(PinnedHttpClientTest, DestroyingTheClientEndsItsRequestsLater) {
    server->on("POST", "/api/echo", [](const standin::Request&) {
        standin::Response held = standin::Response::empty(200);
        held.delayMs = standin::Response::kHeld;
        return held;
    });
    ManualTimers timers;
    auto http = createPinnedHttpClient(std::nullopt, std::nullopt, timers);
    bool destroying = false;
    std::optional<bool> endedWhileDestroying;
    // Records the flag's value at the moment the request ends: true means inside the client's
    // destructor, false means after it, and empty means not yet. Other exception types aren't
    // caught and would surface when the task is run below.
    auto wait = [](QCoro::Task<HttpReply> request, bool& inside, std::optional<bool>& ended) -> QCoro::Task<void> {
        try {
            co_await std::move(request);
        } catch (const ClientClosedException&) {
            ended = inside;
        }
    };
    QCoro::Task<void> waiting = wait(http->send(postTo(config)), destroying, endedWhileDestroying);
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    destroying = true;
    http.reset();
    destroying = false;
    // Still empty, since no event loop has run since the reset. Resuming the waiter at once would
    // run its code while the client is being destroyed.
    EXPECT_EQ(endedWhileDestroying, std::nullopt);
    // Moved forward before the waiter gets to run, so a timer left behind would have its chance to
    // end the request as a timeout instead.
    timers.advance(std::chrono::minutes(1));
    runTask(std::move(waiting));
    EXPECT_EQ(endedWhileDestroying, std::optional<bool>(false));
    EXPECT_EQ(timers.activeCount(), 0);
}

// Names under ".invalid" are never looked up: the request fails at once (before the event loop
// could run a lookup) as a network failure, for the placeholder backend and crash-report hosts too.
TEST_F(PinnedHttpClientTest, ReservedInvalidHostsFailAtOnce) {
    const CloudConfig placeholder = CloudConfig::defaults();
    // The last two entries cover the spelling: capitals, a trailing dot and the bare word without
    // a label before it are recognised as well.
    const QString hosts[] = {placeholder.backendHost, placeholder.crashReportHost, QStringLiteral("x.INVALID."),
                             QStringLiteral("invalid")};
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        auto http = createPinnedHttpClient(host);
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(QStringLiteral("https://%1/api/version").arg(host));
        QCoro::Task<HttpReply> sending = http->send(request);
        // The task starts running when it is called, so being ready here means it finished without
        // a single turn of the event loop.
        EXPECT_TRUE(sending.isReady());
        try {
            runTask(std::move(sending));
            ADD_FAILURE() << "sent";
        } catch (const SocketException& e) {
            EXPECT_EQ(errorKindOf(e), ErrorKind::network);
        }
        // Streaming takes a separate entry point and has to refuse the same hosts just as early.
        QCoro::Task<int> streaming = http->stream(request, {}, {});
        EXPECT_TRUE(streaming.isReady());
        EXPECT_THROW(runTask(std::move(streaming)), SocketException);
    }
}

TEST(SyncFailureText, KindOfFailureChoosesTheText) {
    const QString timeout =
        QStringLiteral("Verbindung zum Sync-Anbieter hat zu lange gedauert. Bitte Internetverbindung prüfen.");
    const QString invalid = QStringLiteral("Ungültige Antwort vom Server.");
    const QString offline =
        QStringLiteral("Keine Internetverbindung oder Server nicht erreichbar. Bitte später erneut versuchen.");
    const QString other = QStringLiteral("Sync fehlgeschlagen. Bitte später erneut versuchen.");
    std::exception_ptr parseError;
    try {
        // An unclosed brace makes the library throw its own parse error, which is kept as a
        // pointer for the table below.
        [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse("{");
    } catch (...) {
        parseError = std::current_exception();
    }
    // Reading the number 1 as a string throws a type error from the same library. It gets the
    // general text, whereas the parse error counts as an invalid reply.
    std::exception_ptr typeError;
    try {
        (void)nlohmann::json(1).get<std::string>();
    } catch (...) {
        typeError = std::current_exception();
    }
    // Time-outs have their own text, while socket and client errors share the offline one. A cloud
    // refusal shows its message unless its kind is denied: then "x" is dropped for the sign-in
    // text. An unrelated exception such as a plain runtime error falls through to the general
    // text.
    const std::vector<std::pair<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(RequestTimeoutException("t")), timeout},
        {parseError, invalid},
        {std::make_exception_ptr(SocketException("s")), offline},
        {std::make_exception_ptr(HttpClientException("h")), offline},
        // A certificate or pin that does not match is no missing connection.
        {std::make_exception_ptr(TlsException("tls")), syncCertificateText()},
        // The server's refusal keeps its own text; a refused session asks for a new sign-in.
        {std::make_exception_ptr(TandrelCloudException("Ungueltige Anmeldedaten.")),
         QStringLiteral("Ungueltige Anmeldedaten.")},
        {std::make_exception_ptr(TandrelCloudException("x", ErrorKind::denied)), syncSignInAgainText()},
        {typeError, other},
        {std::make_exception_ptr(std::runtime_error("x")), other},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(syncFailureText(failure), text);
}

// The OAuth logins of the drives: PKCE, the authorize URLs, the loopback login of OneDrive,
// the app-link logins of Google Drive and Dropbox, and the connection flow the screens use.

#include "app/core/crypto/SecureRandom.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/sync/oauth/LoopbackRedirectServer.h"
#include "app/sync/oauth/OAuthConnectionFlow.h"
#include "app/sync/oauth/Pkce.h"
#include "tests/sync/DriveTestSupport.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace lockmere;
using namespace lockmere::test;

namespace {

QString param(const QUrl& url, const QString& name) { return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded); }

}  // namespace

// The challenge of the verifier in RFC 7636, appendix B.
TEST(Pkce, ChallengeVerifierAndState) {
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QRegularExpression verifierForm(QStringLiteral("^[A-Za-z0-9\\-._~]{64}$"));
    const QRegularExpression stateForm(QStringLiteral("^[A-Za-z0-9]{32}$"));
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(verifierForm.match(generatePkceVerifier()).hasMatch());
        EXPECT_TRUE(stateForm.match(generateOAuthState()).hasMatch());
        EXPECT_EQ(pkceChallenge(generatePkceVerifier()).size(), 43);
    }
    EXPECT_NE(generateOAuthState(), generateOAuthState());
}

class OAuthFlows : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        preferences = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = preferences;
        sync = std::make_unique<SyncService>();
        browser->onLink = [this](const QUrl& link) { callbackAnswers.append(runTaskLater(link)); };
    }
    void TearDown() override {
        sync.reset();
        DriveFixture::TearDown();
    }

    // The link goes to the service as the deep-link handling would hand it on.
    bool runTaskLater(const QUrl& link) { return runTask(sync->handleOAuthCallback(link)); }

    std::shared_ptr<MemoryPreferences> preferences;
    std::unique_ptr<SyncService> sync;
    QList<bool> callbackAnswers;
};

// The authorize URLs carry the provider's parameters in order; the redirect URI of a OneDrive
// login is its loopback server's, in the authorize and in the token request alike.
TEST_F(OAuthFlows, AuthorizeUrlsAndTheSameRedirectUri) {
    browser->followRedirects = false;
    runTask(sync->connectGDrive());
    ASSERT_EQ(browser->opened.size(), 1);
    const QUrl google = browser->opened.last();
    EXPECT_EQ(google.path(), QStringLiteral("/o/oauth2/v2/auth"));
    QStringList keys;
    for (const auto& [key, value] : QUrlQuery(google).queryItems())
        keys.append(key);
    EXPECT_EQ(keys, QStringList({"client_id", "response_type", "redirect_uri", "code_challenge",
                                 "code_challenge_method", "scope", "access_type", "prompt", "state"}));
    EXPECT_EQ(param(google, "redirect_uri"), QStringLiteral("https://cloud.tandrel.invalid/oauth/gdrive"));
    EXPECT_EQ(param(google, "scope"), QStringLiteral("https://www.googleapis.com/auth/drive.appdata"));
    EXPECT_TRUE(sync->isAwaitingOAuth());
    EXPECT_EQ(sync->pendingOAuthProvider(), SyncProvider::gdrive);

    runTask(sync->connectDropbox());
    const QUrl dropbox = browser->opened.last();
    EXPECT_EQ(dropbox.path(), QStringLiteral("/oauth2/authorize"));
    EXPECT_EQ(param(dropbox, "token_access_type"), QStringLiteral("offline"));
    EXPECT_EQ(param(dropbox, "redirect_uri"), QStringLiteral("https://cloud.tandrel.invalid/oauth/dropbox"));
    EXPECT_EQ(sync->pendingOAuthProvider(), SyncProvider::dropbox);

    browser->followRedirects = true;
    runTask(sync->connectOneDrive());
    const QUrl microsoft = browser->opened.last();
    EXPECT_EQ(microsoft.path(), QStringLiteral("/common/oauth2/v2.0/authorize"));
    const QString redirect = param(microsoft, "redirect_uri");
    EXPECT_TRUE(redirect.startsWith(QStringLiteral("http://localhost:"))) << redirect.toStdString();
    // The stand-in refuses a token request whose redirect URI differs from the authorize one.
    EXPECT_EQ(sync->activeProvider(), SyncProvider::onedrive);
    EXPECT_EQ(sync->oneDriveClient()->redirectUri(), redirect);
    for (const auto& r : drives->server().requests()) {
        if (r.path == "/common/oauth2/v2.0/token") {
            QByteArray body = r.body;
            EXPECT_TRUE(QUrlQuery(QString::fromUtf8(body.replace('+', ' ')))
                            .queryItemValue("redirect_uri", QUrl::FullyDecoded) == redirect);
        }
    }
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_EQ(browser->pageStatus, 200);
    EXPECT_TRUE(browser->page.contains("Anmeldung erfolgreich!"));
    EXPECT_EQ(store->values.value("onedrive_access_token"), *sync->oneDriveClient()->accessToken());
    EXPECT_EQ(preferences->string("sync_active_provider"), QStringLiteral("onedrive"));
}

// Callbacks of an app-link login: the right state exchanges and activates; a wrong state
// fails and ends the login; no code fails and keeps it; a link for another provider is
// refused.
TEST_F(OAuthFlows, AppLinkCallbackTable) {
    browser->followRedirects = false;
    runTask(sync->connectGDrive());
    const QUrl authorize = browser->opened.last();
    const QString state = param(authorize, "state");

    auto link = [](const QString& provider, const QString& query) {
        return QUrl(QStringLiteral("lockmere://oauth/") + provider + QStringLiteral("?") + query);
    };
    EXPECT_FALSE(runTask(sync->handleOAuthCallback(link("gdrive", "error=access_denied&state=" + state))));
    EXPECT_EQ(sync->errorText(), QStringLiteral("Ungültiger OAuth-Callback."));
    EXPECT_TRUE(sync->isAwaitingOAuth());

    EXPECT_FALSE(runTask(sync->handleOAuthCallback(link("dropbox", "code=c&state=" + state))));
    EXPECT_EQ(sync->errorText(), QStringLiteral("Ungültiger OAuth-Callback."));
    EXPECT_TRUE(sync->isAwaitingOAuth());

    EXPECT_FALSE(runTask(sync->handleOAuthCallback(link("gdrive", "code=c&state=wrong"))));
    EXPECT_EQ(sync->errorText(), QStringLiteral("OAuth-Anmeldung fehlgeschlagen: Ungültiger State-Parameter."));
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_EQ(sync->activeProvider(), SyncProvider::local);

    // Without a pending login every callback is refused.
    EXPECT_FALSE(runTask(sync->handleOAuthCallback(link("gdrive", "code=c&state=" + state))));

    runTask(sync->connectGDrive());
    const QUrl redirect = drives->authorize(browser->opened.last());
    EXPECT_TRUE(runTask(sync->handleOAuthCallback(link("gdrive", redirect.query(QUrl::FullyEncoded)))));
    EXPECT_EQ(sync->activeProvider(), SyncProvider::gdrive);
    EXPECT_FALSE(sync->errorText().has_value());
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_TRUE(sync->isSyncConnected());
    EXPECT_TRUE(store->values.contains("gdrive_refresh_token"));

    // A failed exchange (the code was used already) leaves the provider as it was.
    runTask(sync->connectDropbox());
    const QUrl again = drives->authorize(browser->opened.last());
    QUrlQuery used(again);
    used.removeQueryItem("code");
    used.addQueryItem("code", "code-unknown");
    EXPECT_FALSE(runTask(sync->handleOAuthCallback(link("dropbox", used.query(QUrl::FullyEncoded)))));
    EXPECT_EQ(sync->errorText(), QStringLiteral("OAuth-Anmeldung fehlgeschlagen. Bitte erneut versuchen."));
    EXPECT_EQ(sync->activeProvider(), SyncProvider::gdrive);
}

// An app-link login that never returns ends after its time; a browser that cannot open keeps
// the login pending until then.
TEST_F(OAuthFlows, AppLinkLoginsExpire) {
    browser->succeed = false;
    OAuthConnectionFlow flow(*sync, SyncProvider::dropbox);
    QStringList failures;
    QObject::connect(&flow, &OAuthConnectionFlow::failed, [&](const QString& text) { failures << text; });
    flow.start();
    ASSERT_TRUE(waitUntil([&] { return flow.isWaiting(); }));
    EXPECT_EQ(sync->errorText(), QStringLiteral("Browser konnte nicht geöffnet werden."));
    sync->expirePendingOAuth();
    EXPECT_FALSE(flow.isWaiting());
    EXPECT_EQ(failures, QStringList({"OAuth-Anmeldung abgelaufen. Bitte erneut versuchen."}));
}

// The loopback login: any request without the right state gets the 400 page and ends the
// login; an error redirect shows the escaped error; no request within the time ends it.
TEST_F(OAuthFlows, LoopbackCallbackTable) {
    browser->followRedirects = false;
    auto run = [&](const std::function<void(const QUrl& redirectBase, const QString& state)>& visit) {
        bool done = false;
        auto login = [&]() -> QCoro::Task<void> {
            co_await sync->connectOneDrive();
            done = true;
        };
        QCoro::Task<void> running = login();
        EXPECT_TRUE(waitUntil([&] { return sync->loopbackServer() != nullptr || done; }));
        const QUrl authorize = browser->opened.last();
        visit(QUrl(param(authorize, "redirect_uri")), param(authorize, "state"));
        EXPECT_TRUE(waitUntil([&] { return done; }));
        drainEvents();
    };

    // A browser's icon request without the state.
    run([&](QUrl base, const QString&) {
        base.setPath("/favicon.ico");
        browser->follow(base);
        waitUntil([&] { return browser->pageStatus != 0; });
    });
    EXPECT_EQ(browser->pageStatus, 400);
    EXPECT_TRUE(browser->page.contains("Sicherheitsfehler"));
    EXPECT_EQ(sync->errorText(),
              QStringLiteral("OneDrive-Anmeldung fehlgeschlagen: Ungültiger State-Parameter (CSRF-Schutz)."));
    EXPECT_FALSE(sync->isAwaitingOAuth());

    browser->pageStatus = 0;
    run([&](QUrl base, const QString& state) {
        QUrlQuery query;
        query.addQueryItem("error", "<b>abgelehnt</b>");
        query.addQueryItem("state", state);
        base.setQuery(query);
        browser->follow(base);
        waitUntil([&] { return browser->pageStatus != 0; });
    });
    EXPECT_EQ(browser->pageStatus, 200);
    EXPECT_TRUE(browser->page.contains("&lt;b&gt;abgelehnt&lt;/b&gt;"));
    EXPECT_FALSE(browser->page.contains("<b>abgelehnt"));
    EXPECT_EQ(sync->errorText(), QStringLiteral("OneDrive-Anmeldung fehlgeschlagen: <b>abgelehnt</b>"));

    run([&](const QUrl&, const QString&) { sync->loopbackServer()->expireNow(); });
    EXPECT_EQ(sync->errorText(), QStringLiteral("OneDrive-Anmeldung abgelaufen. Bitte erneut versuchen."));
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_EQ(sync->activeProvider(), SyncProvider::local);

    // A successful login after the failed ones leaves no error.
    browser->followRedirects = true;
    runTask(sync->connectOneDrive());
    EXPECT_FALSE(sync->errorText().has_value());
    EXPECT_EQ(sync->activeProvider(), SyncProvider::onedrive);
}

// A new login replaces a pending loopback login: the earlier one ends without touching the
// new one's pending state.
TEST_F(OAuthFlows, ANewLoginReplacesAWaitingLoopbackLogin) {
    browser->followRedirects = false;
    bool firstDone = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await sync->connectOneDrive();
        firstDone = true;
    };
    QCoro::Task<void> running = first();
    ASSERT_TRUE(waitUntil([&] { return sync->loopbackServer() != nullptr; }));
    runTask(sync->connectGDrive());
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(sync->pendingOAuthProvider(), SyncProvider::gdrive);
    EXPECT_EQ(sync->loopbackServer(), nullptr);
    EXPECT_FALSE(sync->errorText().has_value());
}

// The flow object: waiting while its provider's login is pending, connected at the end;
// cancel gives up the login.
TEST_F(OAuthFlows, ConnectionFlowReportsTheEnd) {
    OAuthConnectionFlow flow(*sync, SyncProvider::dropbox);
    int connectedSignals = 0;
    QList<bool> waiting;
    QObject::connect(&flow, &OAuthConnectionFlow::connected, [&] { ++connectedSignals; });
    QObject::connect(&flow, &OAuthConnectionFlow::waitingChanged, [&](bool now) { waiting << now; });
    flow.start();
    ASSERT_TRUE(waitUntil([&] { return connectedSignals == 1; }));
    EXPECT_EQ(waiting, QList<bool>({true, false}));
    EXPECT_TRUE(flow.isConnected());
    EXPECT_EQ(callbackAnswers, QList<bool>({true}));

    browser->followRedirects = false;
    flow.start();
    ASSERT_TRUE(waitUntil([&] { return flow.isWaiting(); }));
    QStringList failures;
    QObject::connect(&flow, &OAuthConnectionFlow::failed, [&](const QString& text) { failures << text; });
    flow.cancel();
    EXPECT_FALSE(flow.isWaiting());
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_EQ(failures, QStringList({QString()}));
}

// Without an application id the drive cannot be connected and says so.
TEST_F(OAuthFlows, UnconfiguredDriveIsRefused) {
    DriveConfig config = DriveConfig::current();
    config.gdriveClientId.clear();
    Environment::current().part<DriveConfigReplacement>().config = config;
    runTask(sync->connectGDrive());
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_TRUE(browser->opened.isEmpty());
    EXPECT_EQ(sync->errorText(), QStringLiteral("Google Drive ist in dieser Version nicht eingerichtet."));
}

// Browsers open speculative connections that send nothing: the server takes the first
// complete request, wherever it comes from, and its answer reaches the browser whole.
TEST(LoopbackRedirectServer, TakesTheFirstCompleteRequest) {
    LoopbackRedirectServer server;
    ASSERT_TRUE(server.listen());
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.port()));
    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.port()));
    ASSERT_TRUE(waitUntil([&] {
        return idle.state() == QAbstractSocket::ConnectedState && browser.state() == QAbstractSocket::ConnectedState;
    }));
    browser.write("GET /?code=abc&state=x%2By HTTP/1.1\r\nHost: localhost\r\n");
    browser.flush();
    std::optional<QUrlQuery> query;
    bool done = false;
    auto wait = [&]() -> QCoro::Task<void> {
        query = co_await server.waitForRequest(5000);
        done = true;
    };
    QCoro::Task<void> waiting = wait();
    drainEvents();
    EXPECT_FALSE(done);  // the head is not complete yet
    browser.write("\r\n");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->queryItemValue("code"), QStringLiteral("abc"));
    EXPECT_EQ(query->queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("x+y"));
    server.respond(200, QStringLiteral("Anmeldung erfolgreich!"), QStringLiteral("<ok>"));
    server.close();
    QByteArray page;
    ASSERT_TRUE(waitUntil([&] {
        page += browser.readAll();
        return browser.state() == QAbstractSocket::UnconnectedState;
    }));
    page += browser.readAll();
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(page.contains("text/html; charset=utf-8"));
    EXPECT_TRUE(page.endsWith("<h2>Anmeldung erfolgreich!</h2><p>&lt;ok&gt;</p></body></html>"));
    EXPECT_TRUE(waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
}

// A run holds its backend: a OneDrive login that replaces the client meanwhile does not pull
// it from under the run, which ends with the client it started with.
TEST_F(OAuthFlows, ReplacingAClientDuringARunIsSafe) {
    storeLogin(Drive::onedrive);
    runTask(sync->switchProvider(SyncProvider::onedrive));
    std::weak_ptr<OneDriveSyncClient> old = sync->oneDriveClient();
    // The run's first request is held unanswered until the login is over, so the login
    // happens while the run waits, however long either takes.
    drives->server().onPattern(
        "GET", "/v1.0/me/drive/special/approot:/Apps/Lockmere/{item}",
        [](const standin::Request&) { return standin::Response::json(404, {}, standin::Response::kHeld); });
    std::optional<SyncResult> result;
    // Named: a braced temporary inside a co_await expression is destroyed twice by GCC 12.
    const SyncMeta meta{1, QStringLiteral("dev"), QStringLiteral("a")};
    const QString text = vaultText(1, "a");
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<SyncResult> pending = sync->syncWithProvider(text, meta, std::nullopt, std::nullopt);
        result = co_await std::move(pending);
    };
    QCoro::Task<void> running = run();
    ASSERT_TRUE(waitUntil([&] { return drives->server().heldCount() == 1; }));
    runTask(sync->connectOneDrive());
    ASSERT_FALSE(result.has_value()) << "the run ended before the login; nothing was replaced under it";
    EXPECT_NE(sync->activeBackend(), old.lock().get());
    EXPECT_FALSE(old.expired());
    drives->server().releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->action(), SyncAction::pushedLocal);
    EXPECT_TRUE(drives->file(Drive::onedrive, QStringLiteral("default.lockmere")).has_value());
    EXPECT_TRUE(waitUntil([&] { return old.expired(); }));
}

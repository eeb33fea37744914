#include "app/core/errors/Exceptions.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncService.h"
#include "tests/support/Failures.h"
#include "tests/sync/CloudTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;
using standin::Request;
using standin::Response;

class CloudSessionTest : public CloudFixture {
protected:
    // Takes the reply by value and copies it into the handler, which outlives this call. Calling
    // it again changes the answer for the next login.
    void answerLogin(Response response) {
        server->on("POST", "/api/auth/login", [response](const Request&) { return response; });
    }
    void login() { runTask(client->login(QStringLiteral("anna@example.org"), QStringLiteral("pw"))); }
};

TEST_F(CloudSessionTest, LoginFillsAndStoresTheSession) {
    answerLogin(Response::json(200, {{"token", "A1"}, {"refreshToken", "R1"}, {"user", {{"id", "u1"}}}}));
    login();
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(client->accessToken(), QStringLiteral("A1"));
    EXPECT_EQ(client->refreshToken(), QStringLiteral("R1"));
    EXPECT_EQ(client->email(), QStringLiteral("anna@example.org"));
    EXPECT_EQ(client->userId(), QStringLiteral("u1"));
    // The whole map is compared, so an extra stored entry, such as the password, would fail the
    // test as well.
    const QMap<QString, QString> expected = {{"tandrel_cloud_token", "A1"},
                                             {"tandrel_cloud_refresh_token", "R1"},
                                             {"tandrel_cloud_email", "anna@example.org"},
                                             {"tandrel_cloud_user_id", "u1"}};
    EXPECT_EQ(store->values, expected);
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests()[0].body, QByteArray(R"({"email":"anna@example.org","password":"pw"})"));
    // Neither the tokens nor the password may show up in a log line.
    for (const QString& line : logs)
        EXPECT_FALSE(line.contains("A1") || line.contains("R1") || line.contains("pw")) << line.toStdString();
}

// A login reply without a refresh token leaves the known one in memory, but one without a user
// clears the user id, both in memory and in the store.
TEST_F(CloudSessionTest, LaterLoginRepliesKeepWhatTheyDoNotCarry) {
    answerLogin(Response::json(200, {{"token", "A1"}, {"refreshToken", "R1"}, {"user", {{"id", "u1"}}}}));
    login();
    // Emptied so that the store afterwards shows what the second login wrote: the kept refresh
    // token R1 isn't written again.
    store->values.clear();
    answerLogin(Response::json(200, {{"token", "A2"}}));
    login();
    EXPECT_EQ(client->refreshToken(), QStringLiteral("R1"));
    EXPECT_FALSE(client->userId().has_value());
    EXPECT_FALSE(store->values.contains(TandrelCloudClient::userIdKey()));
    EXPECT_FALSE(store->values.contains(TandrelCloudClient::refreshTokenKey()));
    // The refresh token may also come as an object with the token inside; R9 is taken from there.
    answerLogin(Response::json(200, {{"token", "A3"}, {"refreshToken", {{"token", "R9"}}}}));
    login();
    EXPECT_EQ(client->refreshToken(), QStringLiteral("R9"));
    EXPECT_EQ(store->values.value(TandrelCloudClient::refreshTokenKey()), "R9");
}

TEST_F(CloudSessionTest, RefusedSignInStoresNothing) {
    struct Case {
        const char* name;
        bool registration;
        Response reply;
        QString text;
    };
    // Login succeeds with 200 and registration with 201; swapped, either one is a server error
    // even with a token in the body. The same 409 also reads differently: a general failure at
    // login, an address already in use at registration.
    const std::vector<Case> cases = {
        {"wrong password", false, Response::json(401, {{"error", "x"}}), "Ungueltige Anmeldedaten."},
        {"conflict at login", false, Response::empty(409), "Anmeldung fehlgeschlagen."},
        {"address taken", true, Response::json(409, {{"code", "email_taken"}}),
         "Diese E-Mail-Adresse wird bereits verwendet."},
        {"registration answered 200", true, Response::json(200, {{"token", "A1"}}), "Server-Fehler (Status: 200)"},
        {"login answered 201", false, Response::json(201, {{"token", "A1"}}), "Server-Fehler (Status: 201)"},
        {"locked", false, Response::json(423, {{"code", "account_locked"}}),
         "Konto vorruebergehend gesperrt. Bitte spaeter erneut versuchen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both routes get the reply of the row, so the flag below alone decides which call is
        // tested.
        server->on("POST", "/api/auth/login", [c](const Request&) { return c.reply; });
        server->on("POST", "/api/auth/register", [c](const Request&) { return c.reply; });
        const QString text = test::messageOf<TandrelCloudException>([&] {
            if (c.registration)
                runTask(client->registerAccount(QStringLiteral("anna@example.org"), QStringLiteral("pw")));
            else
                login();
        });
        EXPECT_EQ(text, c.text);
        // One client and one store serve all rows, so anything a refused attempt left behind would
        // show here.
        EXPECT_FALSE(client->isConnected());
        EXPECT_TRUE(store->values.isEmpty());
    }
}

TEST_F(CloudSessionTest, RegistrationExpects201) {
    server->on("POST", "/api/auth/register", [](const Request&) {
        return Response::json(201, {{"token", "A1"}, {"user", {{"id", "u7"}}}});
    });
    runTask(client->registerAccount(QStringLiteral("neu@example.org"), QStringLiteral("pw")));
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->userId(), QStringLiteral("u7"));
    // A single request shows that the registration isn't sent twice, and the session comes from
    // its reply without a separate login.
    EXPECT_EQ(server->count("POST", "/api/auth/register"), 1);
}

TEST_F(CloudSessionTest, MalformedSuccessReplyFailsWithoutChangingTheSession) {
    // The last row matters most: its token is readable and only the user id has the wrong type.
    // The session must still stay empty, so the reply has to be read completely before any field
    // is set or stored.
    const std::vector<Response> replies = {
        Response{200, "not json", "application/json", 0, false},
        Response::json(200, {{"refreshToken", "R1"}}),
        Response::json(200, {{"token", 42}}),
        Response::json(200, {{"token", "A1"}, {"user", {{"id", 5}}}}),
    };
    for (const Response& reply : replies) {
        answerLogin(reply);
        // The JSON library's exception reaches the caller as it is, not wrapped in a cloud
        // exception.
        EXPECT_THROW(login(), nlohmann::json::exception);
        EXPECT_FALSE(client->accessToken().has_value());
        EXPECT_FALSE(client->isConnected());
        EXPECT_TRUE(store->values.isEmpty());
    }
}

TEST_F(CloudSessionTest, StorageFailuresAreLoggedAndTheSessionStays) {
    // Makes the store refuse writes. Login must not throw because of it: the session lives on in
    // memory, and the log names the key that failed but not its value.
    store->failWith = QStringLiteral("locked keyring");
    answerLogin(Response::json(200, {{"token", "A1"}, {"refreshToken", "R1"}}));
    login();
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(logs.contains("SecureStorage write failed for key tandrel_cloud_token."));
    EXPECT_TRUE(logs.contains("SecureStorage write failed for key tandrel_cloud_refresh_token."));
}

TEST_F(CloudSessionTest, ConnectWithoutStoredSessionSendsNothing) {
    EXPECT_EQ(test::messageOf<TandrelCloudException>([&] { runTask(client->connect()); }),
              "Nicht angemeldet. Bitte zuerst bei Tandrel Cloud anmelden.");
    // With no token of either kind, connect gives up before it contacts the server; its log line
    // says which tokens exist, not what they are.
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(logs.contains("connect: authToken=false, refreshToken=false"));
}

TEST_F(CloudSessionTest, ConnectRestoresAndChecksTheStoredSession) {
    // Filled after SetUp has built the client, so this also shows that connect reads the store
    // when it is called, not when the client is created.
    store->values = {{"tandrel_cloud_token", "A1"},
                     {"tandrel_cloud_refresh_token", "R1"},
                     {"tandrel_cloud_email", "anna@example.org"},
                     {"tandrel_cloud_user_id", "u1"}};
    server->on("GET", "/api/auth/verify", [](const Request&) { return Response::json(200, {{"valid", true}}); });
    runTask(client->connect());
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->email(), QStringLiteral("anna@example.org"));
    EXPECT_EQ(client->userId(), QStringLiteral("u1"));
    ASSERT_EQ(server->requests().size(), 1);
    // The stored token is the one sent for the check, which is the only request a valid session
    // needs.
    EXPECT_EQ(server->requests()[0].header("Authorization"), QByteArray("Bearer A1"));
    EXPECT_TRUE(logs.contains("connect: authToken=true, refreshToken=true"));
}

TEST_F(CloudSessionTest, ConnectWithExpiredSession) {
    // Only a refresh token: the check goes out without a bearer token; its 401 leads to a
    // refresh, and a refused refresh to the expiry text.
    store->values = {{"tandrel_cloud_refresh_token", "R1"}};
    server->on("GET", "/api/auth/verify", [](const Request&) { return Response::empty(401); });
    server->on("POST", "/api/auth/refresh", [](const Request&) { return Response::empty(401); });
    EXPECT_EQ(test::messageOf<TandrelCloudException>([&] { runTask(client->connect()); }),
              "Sitzung abgelaufen. Bitte erneut anmelden.");
    ASSERT_EQ(server->count("GET", "/api/auth/verify"), 1);  // the check has no 401 rule of its own
    EXPECT_FALSE(server->requests()[0].header("Authorization").has_value());
    EXPECT_EQ(server->count("POST", "/api/auth/refresh"), 1);
    EXPECT_FALSE(client->isConnected());
    // A refused refresh ends the session for good, so the refresh token is removed from the store
    // too.
    EXPECT_TRUE(store->values.isEmpty());

    // Only an access token that the backend no longer accepts.
    store->values = {{"tandrel_cloud_token", "A0"}, {"tandrel_cloud_email", "anna@example.org"}};
    // A new client starts with no session in memory and has to take it from the store. There is no
    // refresh token this time, so the refused check ends the session directly.
    client = makeClient();
    EXPECT_EQ(test::messageOf<TandrelCloudException>([&] { runTask(client->connect()); }),
              "Sitzung abgelaufen. Bitte erneut anmelden.");
    EXPECT_FALSE(client->isConnected());
    EXPECT_FALSE(store->values.contains(TandrelCloudClient::tokenKey()));
    // The address survives an expired session; only a disconnect removes it.
    EXPECT_TRUE(store->values.contains(TandrelCloudClient::emailKey()));

    // A refresh that succeeds keeps the session going.
    store->values = {{"tandrel_cloud_token", "A0"}, {"tandrel_cloud_refresh_token", "R1"}};
    // The check still answers 401, so it is the refresh that rescues this connect, and A2 replaces
    // the refused A0.
    server->on("POST", "/api/auth/refresh", [](const Request&) { return Response::json(200, {{"token", "A2"}}); });
    client = makeClient();
    runTask(client->connect());
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->accessToken(), QStringLiteral("A2"));
}

TEST_F(CloudSessionTest, ConnectOfflineKeepsTheStoredSession) {
    store->values = {{"tandrel_cloud_token", "A1"}, {"tandrel_cloud_refresh_token", "R1"}};
    CloudConfig offline = config;
    // The port was free a moment ago and nothing listens there, so connections are refused at once
    // and the test needs no timeout.
    offline.backendPort = closedPort();
    useConfig(offline);
    runTask(client->connect());
    // No answer isn't a refusal: the client counts as connected with the stored tokens, so work
    // can go on offline.
    EXPECT_TRUE(client->isConnected());
    // Three attempts have two pauses between them. The fixture records the pauses instead of
    // sleeping.
    EXPECT_EQ(waits.size(), 2u);  // the check was tried three times
    EXPECT_EQ(store->values.size(), 2);
}

TEST_F(CloudSessionTest, DisconnectForgetsTheSessionEvenWhenLogoutFails) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<Response> logout;  // none: no backend reachable
        int logoutRequests;
    };
    const std::vector<Case> cases = {
        {"signed in", true, Response::empty(204), 1},
        {"logout refused", true, Response::empty(500), 1},
        {"backend unreachable", true, std::nullopt, 0},
        {"no access token", false, Response::empty(204), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useConfig(config);
        server->on("POST", "/api/auth/login", [](const Request&) {
            return Response::json(200, {{"token", "A1"}, {"refreshToken", "R1"}, {"user", {{"id", "u1"}}}});
        });
        // The row without a token leaves only an address and a user id in the store. There is no
        // session to log out of, yet disconnect still has to remove both entries.
        if (c.signedIn)
            runTask(client->login(QStringLiteral("anna@example.org"), QStringLiteral("pw")));
        else
            store->values = {{"tandrel_cloud_email", "x"}, {"tandrel_cloud_user_id", "u"}};
        const int before = server->count("POST", "/api/auth/logout");
        if (c.logout) {
            const Response answer = *c.logout;
            server->on("POST", "/api/auth/logout", [answer](const Request&) { return answer; });
        } else {
            CloudConfig offline = config;
            offline.backendPort = closedPort();
            Environment::current().cloud = offline;
            // The running client keeps its address; a fresh one with the session points nowhere.
            auto moved = makeClient();
            store->values = {{"tandrel_cloud_token", "A1"}};
            // Succeeds without a server, as an unreachable backend keeps the stored session. That
            // gives disconnect a token to log out with and nobody to send it to.
            runTask(moved->connect());
            client = std::move(moved);
        }
        // A failed logout, by status or by connection, must not reach the caller, since forgetting
        // the session locally is what counts.
        EXPECT_NO_THROW(runTask(client->disconnect()));
        EXPECT_EQ(server->count("POST", "/api/auth/logout") - before, c.logoutRequests);
        if (c.logoutRequests == 1) {
            const Request& last = server->requests().last();
            EXPECT_EQ(last.body, QByteArray("{}"));
            // The logout still carries the access token, so it has to be sent before the session
            // is cleared.
            EXPECT_EQ(last.header("Authorization"), QByteArray("Bearer A1"));
        }
        EXPECT_FALSE(client->isConnected());
        EXPECT_FALSE(client->accessToken() || client->refreshToken() || client->email() || client->userId());
        EXPECT_TRUE(store->values.isEmpty());
        Environment::current().cloud = config;
    }
}

// --- Sign-in through the sync service --------------------------------------------------------

class CloudSignInTest : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        preferences = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = preferences;
    }
    // Shared with the environment, so a test can seed a preference beforehand and read back what
    // the service wrote.
    std::shared_ptr<MemoryPreferences> preferences;
};

// A registration through the service does more than sign in: it makes the cloud the active
// provider, marks sync as connected and saves the choice for the next start.
TEST_F(CloudSignInTest, SuccessfulSignInMakesTheOwnCloudActive) {
    server->on("POST", "/api/auth/register", [](const Request&) {
        return Response::json(201, {{"token", "A1"}, {"refreshToken", "R1"}});
    });
    SyncService sync;
    // Attached before the call, as a spy misses signals sent earlier. At least one change is
    // required, not an exact number.
    QSignalSpy changed(&sync, &SyncService::changed);
    runTask(sync.registerCloudAccount(QStringLiteral("anna@example.org"), QStringLiteral("pw")));
    EXPECT_EQ(sync.activeProvider(), SyncProvider::tandrel);
    EXPECT_TRUE(sync.isSyncConnected());
    EXPECT_TRUE(sync.cloudClient().isSignedIn());
    EXPECT_FALSE(sync.errorText().has_value());
    EXPECT_EQ(preferences->values.value(SyncService::providerPreferenceKey()).toString(), "tandrel");
    EXPECT_GE(changed.count(), 1);
}

TEST_F(CloudSignInTest, FailedSignInSetsTheErrorTextAndRethrows) {
    server->on("POST", "/api/auth/login", [](const Request&) { return Response::empty(401); });
    SyncService sync;
    // The failure goes two ways: the exception reaches the caller and its text stays in errorText.
    // The provider remains local and no preference is written.
    EXPECT_THROW(runTask(sync.loginCloudAccount(QStringLiteral("anna@example.org"), QStringLiteral("x"))),
                 TandrelCloudException);
    EXPECT_EQ(sync.errorText(), QStringLiteral("Ungueltige Anmeldedaten."));
    EXPECT_EQ(sync.activeProvider(), SyncProvider::local);
    EXPECT_FALSE(preferences->contains(SyncService::providerPreferenceKey()));

    // An unpinned server: the TLS failure names the certificate, not the connection.
    CloudConfig unpinned = config;
    unpinned.pinSetB = {};
    Environment::current().cloud = unpinned;
    // A new service is needed, because a client that already exists keeps the settings it was
    // created with.
    SyncService other;
    EXPECT_THROW(runTask(other.loginCloudAccount(QStringLiteral("anna@example.org"), QStringLiteral("x"))),
                 TlsException);
    EXPECT_EQ(other.errorText(),
              QStringLiteral("Sichere Verbindung abgelehnt: Das Zertifikat des Servers passt nicht. Bitte später "
                             "erneut versuchen oder die Netzwerk-Umgebung prüfen."));
}

TEST_F(CloudSignInTest, RestoredOwnCloudConnectsInTheBackground) {
    preferences->values[SyncService::providerPreferenceKey()] = QStringLiteral("tandrel");
    store->values = {{"tandrel_cloud_token", "A1"}};
    server->on("GET", "/api/auth/verify", [](const Request&) { return Response::empty(200); });
    SyncService sync;
    // Attached before the restore, so that the end of the background connect can't slip by unseen.
    QSignalSpy accountChanges(&sync.account(), &SyncAccount::changed);
    // Returns once the provider is active again; the check with the server runs on afterwards,
    // hence the waits below.
    EXPECT_TRUE(runTask(sync.restoreProvider()));
    EXPECT_EQ(sync.activeProvider(), SyncProvider::tandrel);
    EXPECT_TRUE(waitUntil([&] { return server->count("GET", "/api/auth/verify") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return sync.isSyncConnected(); }));
    // The client counts as connected before the server's answer is in: the test ends only once
    // the background connect has ended (the account's change), or its request would still be in
    // flight when the server goes.
    ASSERT_TRUE(waitUntil([&] { return accountChanges.count() >= 1; }));
    EXPECT_TRUE(sync.isSyncConnected());
    EXPECT_EQ(sync.cloudClient().accessToken(), QStringLiteral("A1"));
}

// Without a session, or with one the server no longer takes, the start says that a sign-in is
// needed; an unreachable server keeps the session and the program offline.
TEST_F(CloudSignInTest, RestoredOwnCloudWithoutSessionAsksForASignIn) {
    const QString signIn = QStringLiteral("Anmeldung abgelaufen. Bitte in den Sync-Einstellungen erneut anmelden.");
    {
        preferences->values[SyncService::providerPreferenceKey()] = QStringLiteral("tandrel");
        store->values = {{"tandrel_cloud_token", "A1"}};
        server->on("GET", "/api/auth/verify", [](const Request&) { return Response::empty(401); });
        SyncService expired;
        EXPECT_TRUE(runTask(expired.restoreProvider()));
        // The 401 arrives in the background, so the text appears some time after restoreProvider
        // has returned. It asks for a sign-in, unlike the wording a failed login leaves.
        ASSERT_TRUE(waitUntil([&] { return expired.errorText().has_value(); }));
        EXPECT_EQ(expired.errorText(), signIn);
        EXPECT_FALSE(expired.isSyncConnected());
    }
    // Removes whatever the first half left, so the second service starts with no session at all.
    store->values.clear();
    preferences->values[SyncService::providerPreferenceKey()] = QStringLiteral("tandrel");
    SyncService sync;
    EXPECT_TRUE(runTask(sync.restoreProvider()));
    EXPECT_TRUE(waitUntil([&] { return sync.errorText().has_value(); }));
    EXPECT_EQ(sync.errorText(), signIn);
    // The chosen provider stays active without a session; only the connection is missing until the
    // user signs in again.
    EXPECT_EQ(sync.activeProvider(), SyncProvider::tandrel);
    EXPECT_FALSE(sync.isSyncConnected());
    EXPECT_EQ(server->count("GET", "/api/auth/verify"), 1);  // the expired session's check only
}

/*
 * Runs a bridge against real WebSocket clients and compares its JSON replies and pushes with exact
 * text, so the order of members counts as well as their values. The fixture fills the vault, and a
 * test then asks for entries by domain or by id. Time is the fixture's nowMs, moved by hand, which
 * lets the 300 s and 900 s limits be tested to the second without waiting. ask returns the reply
 * to a request, while pushes gather in a separate list on the client.
 */
#include "tests/integration/bridge/BridgeTestSupport.h"

#include <QLoggingCategory>
#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Builds a parameter object with one member. The value can be any JSON, so tests also pass null, a
// number or an array where a string belongs.
Json params(const char* key, const Json& value) {
    Json p = Json::object();
    p[key] = value;
    return p;
}

// These replies carry the id "r", which request() uses by default, so they do not fit a request
// given another id.
const QString kNotLetIn =
    QStringLiteral(R"({"id":"r","success":false,"error":"Verbindung erfordert erneute Entsperrung"})");
const QString kLocked = QStringLiteral(R"({"id":"r","success":false,"error":"Tresor ist gesperrt"})");
const QString kExpired =
    QStringLiteral(R"({"id":"r","success":false,"error":"Sitzung abgelaufen — App erneut entsperren"})");

}  // namespace

class BridgeProtocol : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The order matters, since domain results come back in it. mail has neither user name nor
        // password, bad has an empty password and zero has a code period of 0. badexample.com ends
        // in the same letters as example.com without belonging to it.
        vault->entries = {
            ref(VaultEntry::create({.id = QString("bank"),
                                    .title = "Bank",
                                    .username = QString("anna"),
                                    .password = QString("geheim"),
                                    .email = QString("anna@bank.de"),
                                    .website = QString("https://login.example.com/start"),
                                    .otp = TotpConfig{"JBSWY3DPEHPK3PXP", "SHA1", 6, 30},
                                    .iconBase64 = QString("aWNvbg==")})),
            ref(VaultEntry::create({.id = QString("mail"),
                                    .title = "Mail",
                                    .email = QString("a@b.de"),
                                    .website = QString("www.example.com")})),
            ref(VaultEntry::create(
                {.id = QString("bad"), .title = "Bad", .password = QString(""), .website = QString("badexample.com")})),
            ref(VaultEntry::create({.id = QString("zero"),
                                    .title = "Null",
                                    .website = QString("zero.example.com"),
                                    .otp = TotpConfig{"JBSWY3DPEHPK3PXP", "SHA1", 6, 0}})),
            // The same id in a second visible vault: the first one answers.
            ref(VaultEntry::create({.id = QString("bank"),
                                    .title = "Bank B",
                                    .password = QString("anderes"),
                                    .website = QString("example.com")}),
                QStringLiteral("b")),
        };
        vault->notify();
    }
};

TEST_F(BridgeProtocol, TokenActionsAndIds) {
    auto client = connectClient();
    EXPECT_EQ(client->ask(QStringLiteral(R"({"id":"1","action":"getState","token":"falsch"})")),
              R"({"id":"1","success":false,"error":"Ungueltiges Token"})");
    EXPECT_EQ(client->ask(QStringLiteral(R"({"id":"1","action":"getState"})")),
              R"({"id":"1","success":false,"error":"Ungueltiges Token"})");
    EXPECT_EQ(
        client->ask(QStringLiteral(R"({"action":"getState","token":"%1"})").arg(token)),
        R"({"id":"unknown","success":true,"data":{"state":"unlocked","vaultName":"Privat","biometricAvailable":true}})");
    EXPECT_EQ(client->ask(request("GetState")), R"({"id":"r","success":false,"error":"Unbekannte Aktion: GetState"})");
    EXPECT_EQ(client->ask(QStringLiteral(R"({"id":"2","token":"%1"})").arg(token)),
              R"({"id":"2","success":false,"error":"Unbekannte Aktion: null"})");
    // A token one character short or long is no token.
    EXPECT_EQ(client->ask(QStringLiteral(R"({"id":"3","action":"getState","token":"%1"})").arg(token.chopped(1))),
              R"({"id":"3","success":false,"error":"Ungueltiges Token"})");
    // A request with an envelope field of the wrong type gets no reply at all; the next one does.
    client->sendText(QStringLiteral(R"({"id":5,"action":"getState","token":"%1"})").arg(token));
    // sendText does not wait, so a reply to the dropped request would turn up here or raise the
    // count below above seven, the number of ask calls.
    EXPECT_EQ(client->ask(request("getState", Json::object(), "4")).left(25), R"({"id":"4","success":true,)");
    EXPECT_EQ(client->replies.size(), 7);
}

// getState needs the token but no unlock, and it works while the vault is locked. It does not
// count as activity; otherwise a client that polls the state would keep the session alive.
TEST_F(BridgeProtocol, GetStateInEveryStateWithoutRefreshingTheSession) {
    auto client = connectClient();
    vault->name.reset();
    for (const auto& [state, name] :
         std::vector<std::pair<VaultState, const char*>>{{VaultState::uninitialized, "uninitialized"},
                                                         {VaultState::locked, "locked"},
                                                         {VaultState::unlocked, "unlocked"}}) {
        vault->currentState = state;
        EXPECT_EQ(
            client->ask(request("getState")),
            QStringLiteral(
                R"({"id":"r","success":true,"data":{"state":"%1","vaultName":"Standard","biometricAvailable":true}})")
                .arg(name));
    }
    EXPECT_FALSE(bridge->lastActivityMs());
}

// The token alone does not open the entries; the connection also has to be let in. This is kept
// per connection, so stranger, connected before the unlock, stays out even after client has been
// let in.
TEST_F(BridgeProtocol, ReadingNeedsALetInConnection) {
    auto stranger = connectClient();
    EXPECT_EQ(stranger->ask(request("getEntriesForDomain", params("domain", "example.com"))), kNotLetIn);
    EXPECT_FALSE(bridge->lastActivityMs());

    auto client = unlockedClient();
    EXPECT_EQ(bridge->lastActivityMs(), nowMs);
    EXPECT_EQ(stranger->ask(request("getCredentials", params("entryId", "bank"))), kNotLetIn);

    // Connections made up to 300 s after the last activity are let in at once; at 301 s not.
    advanceSeconds(300);
    auto at300 = connectClient();
    EXPECT_EQ(at300->ask(request("getCredentials", params("entryId", "mail"))),
              R"({"id":"r","success":true,"data":{"username":"","password":"","email":"a@b.de"}})");
    advanceSeconds(301);  // measured from the read just made
    // 301 s is too late for a new connection, though a running session lasts 900 s. That is why
    // client, let in earlier, can still read below.
    auto at301 = connectClient();
    EXPECT_EQ(at301->ask(request("getCredentials", params("entryId", "mail"))), kNotLetIn);
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", "mail"))).left(25),
              R"({"id":"r","success":true,)");
}

// Matches are listed in vault order, with both entries that share the id bank. A missing user name
// is filled with the email, as for mail, and is an empty string when there is neither. Passwords
// are not listed, just whether a non-empty one exists.
TEST_F(BridgeProtocol, EntriesForADomain) {
    auto client = unlockedClient();
    EXPECT_EQ(
        client->ask(request("getEntriesForDomain", params("domain", "www.example.com"))),
        R"({"id":"r","success":true,"data":{"entries":[)"
        R"({"id":"bank","title":"Bank","username":"anna","hasPassword":true,"hasTotp":true,"iconBase64":"aWNvbg=="},)"
        R"({"id":"mail","title":"Mail","username":"a@b.de","hasPassword":false,"hasTotp":false,"iconBase64":null},)"
        R"({"id":"zero","title":"Null","username":"","hasPassword":false,"hasTotp":true,"iconBase64":null},)"
        R"({"id":"bank","title":"Bank B","username":"","hasPassword":true,"hasTotp":false,"iconBase64":null}]}})");
    // Parent hosts match but siblings do not: login.example.com and example.com lie above
    // a.login.example.com, while zero.example.com is on another branch and is left out.
    EXPECT_EQ(
        client->ask(request("getEntriesForDomain", params("domain", "a.login.example.com"))),
        R"({"id":"r","success":true,"data":{"entries":[)"
        R"({"id":"bank","title":"Bank","username":"anna","hasPassword":true,"hasTotp":true,"iconBase64":"aWNvbg=="},)"
        R"({"id":"mail","title":"Mail","username":"a@b.de","hasPassword":false,"hasTotp":false,"iconBase64":null},)"
        R"({"id":"bank","title":"Bank B","username":"","hasPassword":true,"hasTotp":false,"iconBase64":null}]}})");
    // Whole labels are compared, so ending in example.com is not enough. The empty password counts
    // as none.
    EXPECT_EQ(client->ask(request("getEntriesForDomain", params("domain", "badexample.com"))),
              R"({"id":"r","success":true,"data":{"entries":[)"
              R"({"id":"bad","title":"Bad","username":"","hasPassword":false,"hasTotp":false,"iconBase64":null}]}})");
    EXPECT_EQ(client->ask(request("getEntriesForDomain", params("domain", "other.org"))),
              R"({"id":"r","success":true,"data":{"entries":[]}})");
    for (const Json& missing : {Json::object(), params("domain", ""), params("domain", nullptr)})
        EXPECT_EQ(client->ask(request("getEntriesForDomain", missing)),
                  R"({"id":"r","success":false,"error":"Domain fehlt"})");
    // A number is a wrong type, not a missing value, and gets the general error. The connection
    // goes on working for the next requests.
    EXPECT_EQ(client->ask(request("getEntriesForDomain", params("domain", 5))),
              R"({"id":"r","success":false,"error":"Interner Fehler"})");

    // A change in the vault is seen by the next request.
    vault->entries.removeFirst();
    vault->notify();
    EXPECT_EQ(
        client->ask(request("getEntriesForDomain", params("domain", "login.example.com"))),
        R"({"id":"r","success":true,"data":{"entries":[)"
        R"({"id":"mail","title":"Mail","username":"a@b.de","hasPassword":false,"hasTotp":false,"iconBase64":null},)"
        R"({"id":"bank","title":"Bank B","username":"","hasPassword":true,"hasTotp":false,"iconBase64":null}]}})");
}

TEST_F(BridgeProtocol, CredentialsAndCodesFromTheFirstEntryWithTheId) {
    auto client = unlockedClient();
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", "bank"))),
              R"({"id":"r","success":true,"data":{"username":"anna","password":"geheim","email":"anna@bank.de"}})");
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", "nope"))),
              R"({"id":"r","success":false,"error":"Eintrag nicht gefunden"})");
    EXPECT_EQ(client->ask(request("getCredentials")), R"({"id":"r","success":false,"error":"entryId fehlt"})");
    EXPECT_EQ(client->ask(request("generateTotp")), R"({"id":"r","success":false,"error":"entryId fehlt"})");
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", Json::array()))),
              R"({"id":"r","success":false,"error":"Interner Fehler"})");

    // At a period boundary the whole period remains; 10 s in, 20 s.
    const qint64 seconds = nowMs / 1000;
    // The code in these replies is the secret, an @ and the time in seconds, so it shows which
    // time was used. The full 30 s remain, so the test relies on nowMs starting at a multiple of
    // 30 s.
    EXPECT_EQ(
        client->ask(request("generateTotp", params("entryId", "bank"))),
        QStringLiteral(R"({"id":"r","success":true,"data":{"code":"JBSWY3DPEHPK3PXP@%1","remaining":30,"period":30}})")
            .arg(seconds));
    // 10,999 ms count as 10 whole seconds and are not rounded up to 11: the time is seconds + 10,
    // and 30 - 10 = 20 s remain.
    nowMs += 10'999;
    EXPECT_EQ(
        client->ask(request("generateTotp", params("entryId", "bank"))),
        QStringLiteral(R"({"id":"r","success":true,"data":{"code":"JBSWY3DPEHPK3PXP@%1","remaining":20,"period":30}})")
            .arg(seconds + 10));
    EXPECT_EQ(client->ask(request("generateTotp", params("entryId", "mail"))),
              R"({"id":"r","success":false,"error":"Eintrag oder OTP-Konfiguration nicht gefunden"})");
    // With a period of 0 the request ends in the general error, although the domain list reports
    // hasTotp for this entry.
    EXPECT_EQ(client->ask(request("generateTotp", params("entryId", "zero"))),
              R"({"id":"r","success":false,"error":"Interner Fehler"})");
}

TEST_F(BridgeProtocol, LockedComesBeforeExpiredAndExpiryLocksEverything) {
    auto client = unlockedClient();
    auto bystander = connectClient();  // never sent the token: no pushes, but closed all the same

    // Locked and expired: the lock is what is reported, and nothing is locked again.
    advanceSeconds(901);
    vault->currentState = VaultState::locked;
    // Both conditions hold at 901 s. If expiry were checked first, the reply would be kExpired and
    // the vaults would be locked a second time.
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", "bank"))), kLocked);
    EXPECT_EQ(vault->lockAllCalls, 0);

    // Unlocked again in the window: 900 s is still in time, 901 s is not.
    vault->currentState = VaultState::unlocked;
    ASSERT_TRUE(bridge->lastActivityMs());
    // The refused request has not moved the activity time, so this sets the clock back by one
    // second, from 901 s to exactly 900 s after it.
    nowMs = *bridge->lastActivityMs() + 900'000;
    EXPECT_EQ(client->ask(request("getCredentials", params("entryId", "mail"))).left(25),
              R"({"id":"r","success":true,)");
    advanceSeconds(901);
    ASSERT_TRUE(bridge->lastActivityMs());
    const qint64 last = *bridge->lastActivityMs();
    // The request itself locks the vaults, before a tick has run. It must not renew the activity
    // time, or the tick below would find a fresh session and close nothing.
    EXPECT_EQ(client->ask(request("getEntriesForDomain", params("domain", "example.com"))), kExpired);
    EXPECT_EQ(vault->lockAllCalls, 1);
    EXPECT_EQ(bridge->lastActivityMs(), last);
    ASSERT_FALSE(client->pushes.isEmpty());
    EXPECT_EQ(client->pushes.last(),
              R"({"type":"push","event":"stateChanged","data":{"state":"locked","vaultName":"Privat"}})");

    // The next idle tick ends the session: push to token holders, close code 1000 for everybody.
    bridge->idleTick();
    // The tick goes by the activity time and not by the vault's state, so it locks again although
    // the request already did.
    EXPECT_EQ(vault->lockAllCalls, 2);
    ASSERT_TRUE(client->waitClosed());
    ASSERT_TRUE(bystander->waitClosed());
    ASSERT_FALSE(client->pushes.isEmpty());
    EXPECT_EQ(client->pushes.last(),
              R"({"type":"push","event":"sessionExpired","data":{"reason":"idle_timeout","timeoutMinutes":15}})");
    EXPECT_EQ(client->closeCode, QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(client->closeReason, "Session expired");
    EXPECT_EQ(bystander->closeCode, QWebSocketProtocol::CloseCodeNormal);
    EXPECT_TRUE(bystander->pushes.isEmpty());
    EXPECT_EQ(bridge->connectionCount(), 0);
    // Ending the session clears the time. The later tick then has nothing to measure from, even
    // after 5000 s.
    EXPECT_FALSE(bridge->lastActivityMs());

    // Ticks while idle do nothing.
    advanceSeconds(5000);
    bridge->idleTick();
    EXPECT_EQ(vault->lockAllCalls, 2);
}

// 900 s is still in time, 901 s is not. The first tick must not count as activity, or one more
// second would not be enough for the second tick.
TEST_F(BridgeProtocol, IdleTickExpiresOnlyAfter900Seconds) {
    auto client = unlockedClient();
    advanceSeconds(900);
    bridge->idleTick();
    EXPECT_EQ(vault->lockAllCalls, 0);
    advanceSeconds(1);
    bridge->idleTick();
    EXPECT_EQ(vault->lockAllCalls, 1);
    EXPECT_TRUE(client->waitClosed());
}

// One request with the right token is enough to receive pushes, and getState will do; the
// connection need not be let in.
TEST_F(BridgeProtocol, PushesGoOnlyToConnectionsThatPresentedTheToken) {
    auto holder = connectClient();
    auto silent = connectClient();
    auto wrong = connectClient();
    holder->ask(request("getState"));
    wrong->ask(QStringLiteral(R"({"action":"getState","token":"falsch"})"));

    // A save notifies although the state stays the same.
    vault->notify();
    ASSERT_TRUE(waitUntil([&] { return holder->pushes.size() == 1; }));
    EXPECT_EQ(holder->pushes.first(),
              R"({"type":"push","event":"stateChanged","data":{"state":"unlocked","vaultName":"Privat"}})");
    // Leaves time for a stray push to arrive; otherwise the checks below could pass just because
    // nothing had been delivered yet.
    drainEvents(10);
    EXPECT_TRUE(silent->pushes.isEmpty());
    EXPECT_TRUE(wrong->pushes.isEmpty());
}

TEST_F(BridgeProtocol, ConnectionsAreCountedAndTheTokenNeverLogged) {
    // Static because the message handler is a plain function pointer, so its lambda cannot capture
    // a local. The list outlives the test and is therefore emptied first.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
    // Turns debug output on for all categories, so that a token logged at that level is found too.
    const QLoggingCategory::CategoryFilter filter =
        QLoggingCategory::installFilter([](QLoggingCategory* category) { category->setEnabled(QtDebugMsg, true); });
    {
        BrowserBridge other;
        runTask(other.startWith(vault, true));
        QSignalSpy changed(&other, &BrowserBridge::changed);
        auto client = std::make_unique<BridgeClient>(*other.port());
        ASSERT_TRUE(client->waitConnected());
        EXPECT_EQ(other.connectionCount(), 1);
        // The array as id gets this request dropped without a reply. The ask that follows has its
        // answer after the bridge has dealt with it, since a connection delivers messages in
        // order.
        client->sendText(QStringLiteral(R"({"id":[],"action":"getState"})"));
        client->ask(QStringLiteral(R"({"action":"getState","token":"falsch"})"));
        client.reset();
        ASSERT_TRUE(waitUntil([&] { return other.connectionCount() == 0; }));
        EXPECT_GE(changed.count(), 2);
        QFile info(bridgeInfoPath(vaultBaseDirectory()));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        const QString otherToken =
            QString::fromStdString(json::parse(std::string_view(info.readAll().toStdString()))["token"]);
        for (const QString& line : logged)
            EXPECT_FALSE(line.contains(otherToken) || line.contains(token)) << line.toStdString();
        // Shows that log lines were really collected; with an empty list the loop above would pass
        // without checking anything.
        EXPECT_TRUE(logged.join(u'\n').contains(QStringLiteral("[BrowserBridge] request dropped")));
    }
    // Filter and handler apply to the whole process, so later tests need the earlier ones back.
    QLoggingCategory::installFilter(filter);
    qInstallMessageHandler(previous);
}

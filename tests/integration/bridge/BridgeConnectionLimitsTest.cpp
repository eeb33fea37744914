// What a local peer can take from the bridge: peers without the token get a handful of places
// for a few seconds, every connection keeps to a message budget and must answer, and the
// program's own vault work goes on whatever the peers do. Deadlines run on the tests' timers.

#include "app/integration/bridge/BridgeLimits.h"
#include "app/integration/bridge/BridgeUnlockActions.h"
#include "app/integration/bridge/VaultServiceBridgeVault.h"
#include "app/integration/bridge/VaultServiceUnlockVault.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/integration/bridge/BridgeTestSupport.h"

#include <QDir>
#include <QTcpSocket>

#include <sys/resource.h>

#include <chrono>

using namespace lockmere;
using namespace lockmere::test;
using std::chrono::milliseconds;

namespace {

constexpr qsizetype kPlaces = bridge_limits::kMaxConnectionsWithoutToken;

const QByteArray kUpgradeHead =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

int openDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// One text frame as a client sends it (masked, with a mask of zeros).
QByteArray clientTextFrame(const QByteArray& payload) {
    QByteArray frame("\x81", 1);
    if (payload.size() < 126) {
        frame += char(0x80 | payload.size());
    } else {
        frame += char(0x80 | 126);
        frame += char((payload.size() >> 8) & 0xff);
        frame += char(payload.size() & 0xff);
    }
    frame += QByteArray(4, '\0');
    return frame + payload;
}

// A raw TCP peer: connects, then sends what it is told and reads nothing of meaning.
std::unique_ptr<QTcpSocket> rawPeer(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
    return socket;
}

// A raw peer past the WebSocket upgrade; it never answers a ping.
std::unique_ptr<QTcpSocket> upgradedRawPeer(quint16 port) {
    auto socket = rawPeer(port);
    socket->write(kUpgradeHead);
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] {
        answer += socket->readAll();
        return answer.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.toStdString();
    return socket;
}

bool closedByBridge(QTcpSocket& socket) {
    return waitUntil([&] {
        socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
}

}  // namespace

class BridgeLimits_ : public BridgeTest {
protected:
    void advance(int ms) {
        timers.advance(milliseconds(ms));
        drainEvents();
    }
};

TEST_F(BridgeLimits_, HalfSentUpgradesAndSilentConnectionsMissTheirDeadlines) {
    const quint16 port = *bridge->port();
    auto bare = rawPeer(port);
    auto halfHead = rawPeer(port);
    halfHead->write(kUpgradeHead.left(40));
    auto upgraded = upgradedRawPeer(port);
    auto shown = BridgeClient::native(port);
    ASSERT_TRUE(shown->waitConnected());
    EXPECT_EQ(shown->ask(request("getState")).left(24), R"({"id":"r","success":true)");
    ASSERT_TRUE(waitUntil([&] { return bridge->connectionsWithoutToken() == 3; }));

    // Just before the upgrade deadline everything is still open; at it the two that never
    // finished their upgrade are gone.
    advance(bridge_limits::kUpgradeDeadlineMs - 1);
    EXPECT_EQ(bare->state(), QAbstractSocket::ConnectedState);
    advance(1);
    EXPECT_TRUE(closedByBridge(*bare));
    EXPECT_TRUE(closedByBridge(*halfHead));
    EXPECT_EQ(upgraded->state(), QAbstractSocket::ConnectedState);

    // The upgraded one that never shows the token goes at its own deadline; the one that showed
    // it stays.
    advance(bridge_limits::kTokenDeadlineMs - bridge_limits::kUpgradeDeadlineMs);
    EXPECT_TRUE(closedByBridge(*upgraded));
    EXPECT_EQ(bridge->connectionsWithoutToken(), 0);
    EXPECT_EQ(bridge->connectionCount(), 1);
    EXPECT_EQ(shown->ask(request("getState")).left(24), R"({"id":"r","success":true)");
}

TEST_F(BridgeLimits_, AQuietConnectionStaysWhileItAnswersPingsAndGoesWhenItDoesNot) {
    const quint16 port = *bridge->port();
    auto client = BridgeClient::native(port);
    ASSERT_TRUE(client->waitConnected());
    EXPECT_EQ(client->ask(request("getState")).left(24), R"({"id":"r","success":true)");
    // A peer with the token that stopped reading: it never answers the ping.
    auto deaf = upgradedRawPeer(port);
    deaf->write(clientTextFrame(request("getState").toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return bridge->connectionsWithoutToken() == 0; }));
    ASSERT_EQ(bridge->connectionCount(), 2);

    // Each round ends with the bridge's ping to the client; the deaf peer's grace runs out in
    // the second.
    for (int round = 0; round < 3; ++round) {
        advance(bridge_limits::kIdlePingMs);
        // The client's socket answers the ping by itself; two round trips of its own make sure
        // the bridge has read that answer.
        ASSERT_TRUE(client->roundTrip());
        ASSERT_TRUE(client->roundTrip());
    }
    EXPECT_TRUE(closedByBridge(*deaf));
    EXPECT_FALSE(client->closed);
    EXPECT_EQ(bridge->connectionCount(), 1);
    EXPECT_EQ(client->ask(request("getState")).left(24), R"({"id":"r","success":true)");
}

TEST_F(BridgeLimits_, AConnectionThatOverspendsItsBudgetIsClosed) {
    struct Case {
        const char* what;
        int messages;
        qsizetype padding;  // characters added to each request
    };
    const Case cases[] = {
        {"many small messages", static_cast<int>(bridge_limits::kMessageBurst), 0},
        {"a few frames at the size limit", 4, bridge_limits::kMaxFrameChars - 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = BridgeClient::native(*bridge->port());
        ASSERT_TRUE(client->waitConnected());
        const QString message = request("getState").chopped(1) + QStringLiteral(",\"pad\":\"") +
                                QString(c.padding, u'x') + QStringLiteral("\"}");
        for (int i = 0; i < c.messages; ++i)
            client->sendText(message);
        ASSERT_TRUE(waitUntil([&] { return client->replies.size() == c.messages; }));
        // One more at once overspends it; after a second's refill it would have been fine.
        client->sendText(message);
        ASSERT_TRUE(client->waitClosed());
        EXPECT_EQ(client->closeCode, QWebSocketProtocol::CloseCodePolicyViolated);
        EXPECT_EQ(client->replies.size(), c.messages);

        auto patient = BridgeClient::native(*bridge->port());
        ASSERT_TRUE(patient->waitConnected());
        for (int i = 0; i < c.messages; ++i)
            patient->sendText(message);
        ASSERT_TRUE(waitUntil([&] { return patient->replies.size() == c.messages; }));
        advanceSeconds(1);
        // (The padded request itself is refused for its long text, but it is answered.)
        EXPECT_NE(patient->ask(message), QStringLiteral("<no reply>"));
        EXPECT_FALSE(patient->closed);
    }
}

TEST_F(BridgeLimits_, EachStartListensToTheVaultOnceAndAStopLeavesIt) {
    EXPECT_EQ(vault->listeners.size(), 1u);
    bridge->stop();
    EXPECT_FALSE(bridge->isRunning());
    EXPECT_TRUE(vault->listeners.empty());
    runTask(bridge->startWith(vault, true));
    ASSERT_TRUE(bridge->isRunning());
    runTask(bridge->startWith(vault, true));  // a second start while running changes nothing
    EXPECT_EQ(vault->listeners.size(), 1u);

    // A restarted bridge pushes once per notification.
    const QString newToken = [&] {
        QFile info(bridgeInfoPath(vaultBaseDirectory()));
        EXPECT_TRUE(info.open(QIODevice::ReadOnly));
        return json::toQString(json::parse(std::string_view(info.readAll().toStdString()))["token"].get<std::string>());
    }();
    EXPECT_NE(newToken, token);
    token = newToken;
    auto client = connectClient();
    EXPECT_EQ(client->ask(request("getState")).left(24), R"({"id":"r","success":true)");
    vault->notify();
    ASSERT_TRUE(waitUntil([&] { return client->pushes.size() == 1; }));
    drainEvents();
    EXPECT_EQ(client->pushes.size(), 1);

    bridge.reset();
    EXPECT_TRUE(vault->listeners.empty());
}

// The flood of the report: a thousand local connections that never show the token, of three
// kinds, against the program's own vault service, with the open-file limit close above what the
// test needs, so a bridge that kept them would take every descriptor.
class BridgeFlood : public VaultServiceTest {};

TEST_F(BridgeFlood, AThousandPeersWithoutTheTokenTakeAHandfulOfPlacesAndTheVaultWorksOn) {
    installVaults({{makeRecord("default", true), personalFile("geheim", VaultData::create())}});
    runTask(service->initialize());
    ManualTimers timers;
    BrowserBridge bridge;
    bridge.setTimers(timers);
    bridge.setUnlockHandler(
        std::make_shared<BridgeUnlockActions>(std::make_shared<VaultServiceUnlockVault>(*service), nullptr));
    runTask(bridge.startWith(std::make_shared<VaultServiceBridgeVault>(*service), false));
    ASSERT_TRUE(bridge.isRunning());
    const quint16 port = *bridge.port();

    const int descriptorsBefore = openDescriptors();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit original = limit;
    const OnExit restoreLimit([original] { ::setrlimit(RLIMIT_NOFILE, &original); });
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(descriptorsBefore + 200));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    std::vector<std::unique_ptr<QTcpSocket>> held;
    int refused = 0;
    qsizetype mostWithoutToken = 0;
    for (int i = 0; i < 1000; ++i) {
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(waitUntil([&] { return peer->state() != QAbstractSocket::ConnectingState; })) << i;
        if (i % 3 == 1)
            peer->write(kUpgradeHead.left(30));  // half a head
        else if (i % 3 == 2)
            peer->write(kUpgradeHead);  // a whole upgrade, then silence
        const auto countBefore = static_cast<qsizetype>(held.size());
        ASSERT_TRUE(waitUntil([&] {
            peer->readAll();
            return peer->state() == QAbstractSocket::UnconnectedState || bridge.connectionsWithoutToken() > countBefore;
        })) << i;
        mostWithoutToken = std::max(mostWithoutToken, bridge.connectionsWithoutToken());
        if (peer->state() == QAbstractSocket::UnconnectedState)
            ++refused;
        else
            held.push_back(std::move(peer));
    }
    drainEvents();
    EXPECT_EQ(static_cast<qsizetype>(held.size()), kPlaces);
    EXPECT_EQ(refused, 1000 - kPlaces);
    EXPECT_EQ(mostWithoutToken, kPlaces);
    // The client ends of the held peers and the bridge's ends of them, nothing more.
    EXPECT_LE(openDescriptors(), descriptorsBefore + 2 * kPlaces + 4);

    // While the places are taken, the program unlocks and saves.
    runTask(service->unlockWithPassword(QStringLiteral("geheim")));
    ASSERT_EQ(service->state(), VaultState::unlocked);
    const QByteArray fileBefore = [&] {
        QFile file(vaultFilePath(QStringLiteral("default")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    runTask(service->addEntry(
        VaultEntry::create({.title = "Bank", .password = QString("pw"), .website = QString("https://login.bank.de")})));
    QFile saved(vaultFilePath(QStringLiteral("default")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_NE(saved.readAll(), fileBefore);

    // The deadlines free the places; then a client with the token is served as always.
    timers.advance(milliseconds(bridge_limits::kTokenDeadlineMs));
    drainEvents();
    for (const auto& peer : held)
        EXPECT_TRUE(closedByBridge(*peer));
    EXPECT_EQ(bridge.connectionsWithoutToken(), 0);
    EXPECT_EQ(bridge.connectionCount(), 0);

    QFile info(bridgeInfoPath(vaultBaseDirectory()));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const std::string token = json::parse(std::string_view(info.readAll().toStdString()))["token"];
    auto ask = [&](const char* action, Json params) {
        Json message = Json::object();
        message["id"] = "c";
        message["action"] = action;
        message["token"] = token;
        message["params"] = std::move(params);
        return json::dumpText(message);
    };
    BridgeClient client(port);
    ASSERT_TRUE(client.waitConnected());
    Json password = Json::object();
    password["password"] = "geheim";
    EXPECT_EQ(client.ask(ask("unlock", password)), R"({"id":"c","success":true,"data":{"success":true}})");
    Json domain = Json::object();
    domain["domain"] = "bank.de";
    const Json entries = json::parse(std::string_view(client.ask(ask("getEntriesForDomain", domain)).toStdString()));
    ASSERT_EQ(entries["data"]["entries"].size(), 1u) << entries.dump();
    EXPECT_EQ(entries["data"]["entries"][0]["title"], "Bank");
}

#pragma once

// A scripted vault, a scripted unlock handler and a WebSocket client for the bridge tests. The
// tests own the program clock and the connection deadlines' timers; the bridge's idle timer is
// driven by calling `idleTick`.

#include "app/core/model/Json.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeConfig.h"
#include "app/integration/bridge/BridgeInfoFile.h"
#include "app/integration/bridge/BridgeUnlockHandler.h"
#include "app/integration/bridge/BridgeVault.h"
#include "app/integration/bridge/BrowserBridge.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace lockmere::test {

class ScriptedBridgeVault : public BridgeVault {
public:
    VaultState state() const override { return currentState; }
    bool isUnlockedWithData() const override { return currentState == VaultState::unlocked && hasData; }
    std::optional<QString> currentVaultName() const override { return name; }
    QList<VaultEntryRef> visibleEntries() const override {
        return isUnlockedWithData() ? entries : QList<VaultEntryRef>{};
    }
    void lockAll() override {
        ++lockAllCalls;
        currentState = VaultState::locked;
        hasData = false;
        notify();
    }
    std::function<void()> subscribe(std::function<void()> listener) override {
        const int id = nextListener++;
        listeners.emplace(id, std::move(listener));
        return [this, id] { listeners.erase(id); };
    }
    void notify() {
        const auto current = listeners;  // a listener may unsubscribe
        for (const auto& [id, listener] : current)
            listener();
    }

    VaultState currentState = VaultState::unlocked;
    bool hasData = true;
    std::optional<QString> name = QStringLiteral("Privat");
    QList<VaultEntryRef> entries;
    int lockAllCalls = 0;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 0;
};

// Unlocks whenever the password is "richtig"; stands in for the unlock actions.
class ScriptedUnlock : public BridgeUnlockHandler {
public:
    QCoro::Task<void> loadLockoutState() override { co_return; }
    QCoro::Task<BridgeUnlockResult> unlock(Json params) override {
        const bool ok = params.value("password", std::string()) == "richtig";
        BridgeUnlockResult result;
        result.data["success"] = ok;
        result.unlocked = ok;
        co_return result;
    }
    QCoro::Task<BridgeUnlockResult> unlockBiometric() override { co_return BridgeUnlockResult{}; }
};

inline VaultEntryRef ref(VaultEntry entry, const QString& vaultId = QStringLiteral("default")) {
    return VaultEntryRef{std::move(entry), vaultId, QStringLiteral("Tresor ") + vaultId, false};
}

// One WebSocket connection to the bridge. Replies and pushes are kept apart.
class BridgeClient {
public:
    explicit BridgeClient(quint16 port, const QString& origin = QStringLiteral("chrome-extension://") +
                                                                bridge_config::kChromeExtensionId)
        : socket_(origin) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const Json message = json::parse(text);
            (message.contains("type") ? pushes : replies).append(text);
        });
        QObject::connect(&socket_, &QWebSocket::pong, [this] { ++pongs; });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] {
            closed = true;
            closeCode = socket_.closeCode();
            closeReason = socket_.closeReason();
        });
        // Browsers send a message as one frame; so does this client (Qt's own splitting would cut
        // characters across frames).
        socket_.setOutgoingFrameSize(8 * 1024 * 1024);
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    // The origin used by the program's extension: no Origin header (native-messaging host).
    static std::unique_ptr<BridgeClient> native(quint16 port) {
        return std::make_unique<BridgeClient>(port, QString());
    }

    bool waitConnected() {
        return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
    }
    void sendText(const QString& text) { socket_.sendTextMessage(text); }
    // Sends and waits for the next reply.
    QString ask(const QString& text) {
        const qsizetype before = replies.size();
        sendText(text);
        if (!waitUntil([&] { return replies.size() > before || closed; }, 20000) || replies.size() == before)
            return QStringLiteral("<no reply>");
        return replies.at(before);
    }
    bool waitClosed() {
        return waitUntil([this] { return closed; });
    }
    // Pings the bridge and waits for its answer: whatever this client sent before (a pong to the
    // bridge's own ping included) has then been read by the bridge.
    bool roundTrip() {
        const int before = pongs;
        socket_.ping();
        return waitUntil([&] { return pongs > before || closed; }) && !closed;
    }

    QStringList replies;
    QStringList pushes;
    bool closed = false;
    QWebSocketProtocol::CloseCode closeCode = QWebSocketProtocol::CloseCodeNormal;
    QString closeReason;
    int pongs = 0;

private:
    QWebSocket socket_;
};

// A started bridge on a scripted vault, in a fresh vault folder, at a fixed clock.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/Lockmere");
        Environment::current().clock = [this] { return nowMs; };
        vault = std::make_shared<ScriptedBridgeVault>();
        bridge = std::make_unique<BrowserBridge>();
        bridge->setTimers(timers);
        bridge->setUnlockHandler(std::make_shared<ScriptedUnlock>());
        bridge->setTotpCodeSource([](const TotpConfig& config, qint64 unixMs) {
            return config.secret + QLatin1Char('@') + QString::number(unixMs / 1000);
        });
        runTask(bridge->startWith(vault, true));
        ASSERT_TRUE(bridge->isRunning());
        QFile info(bridgeInfoPath(vaultBaseDirectory()));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        token =
            json::toQString(json::parse(std::string_view(info.readAll().toStdString()))["token"].get<std::string>());
    }
    void TearDown() override {
        bridge.reset();
        drainEvents();
    }

    // A request with the session token.
    QString request(const QString& action, const Json& params = Json::object(), const QString& id = "r") const {
        Json message = Json::object();
        message["id"] = json::toStd(id);
        message["action"] = json::toStd(action);
        message["token"] = json::toStd(token);
        message["params"] = params;
        return json::dumpText(message);
    }
    std::unique_ptr<BridgeClient> connectClient() {
        auto client = std::make_unique<BridgeClient>(*bridge->port());
        EXPECT_TRUE(client->waitConnected());
        return client;
    }
    // A client let in by an unlock over its own connection.
    std::unique_ptr<BridgeClient> unlockedClient() {
        auto client = connectClient();
        Json params = Json::object();
        params["password"] = "richtig";
        EXPECT_EQ(client->ask(request("unlock", params)), R"({"id":"r","success":true,"data":{"success":true}})");
        return client;
    }
    void advanceSeconds(qint64 seconds) { nowMs += seconds * 1000; }

    QTemporaryDir folder;
    qint64 nowMs = 1'800'000'000'000;  // a whole multiple of 30 s
    ManualTimers timers;
    std::shared_ptr<ScriptedBridgeVault> vault;
    std::unique_ptr<BrowserBridge> bridge;
    QString token;
};

}  // namespace lockmere::test

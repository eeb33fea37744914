#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/TotpConfig.h"
#include "app/integration/bridge/BridgeEntryIndex.h"
#include "app/integration/bridge/BridgeVault.h"
#include "app/integration/bridge/SessionToken.h"
#include "app/platform/time/Timers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace lockmere {

class BiometricKeyService;
class BridgePeer;
class BridgeServer;
class BridgeUnlockHandler;
struct BridgeRequest;
class IntegrationVault;

// The browser-extension bridge: a WebSocket server on 127.0.0.1 at a port the system picks, its
// session token in `.bridge_info`, JSON requests answered from the visible unlocked vaults, and
// pushes of the vault state and of session expiry. Reading entries needs the token, an unlocked
// vault and a connection that was let in (an unlock through the bridge, or a connection made
// within 5 minutes of the last bridge activity); 15 minutes without activity lock everything.
// A local process without the token gets one of a few places for a few seconds, and no peer can
// hold more than a connection that answers and keeps to its message budget (`bridge_limits`).
// Runs on the event loop; the program starts it once and never stops it.
class BrowserBridge : public QObject {
    Q_OBJECT
public:
    // The environment's bridge (the program's lives as long as the program). Tests make their
    // own bridges; the program uses `instance()`.
    static BrowserBridge& instance();
    explicit BrowserBridge(QObject* parent = nullptr);
    ~BrowserBridge() override;

    // Starts the server for the program's vault service; completes when it listens or has
    // failed, and never fails itself.
    QCoro::Task<void> start(IntegrationVault& vault, BiometricKeyService& biometricKeyService);
    // The same on any view of the vault; `biometricAvailable` is what getState reports.
    QCoro::Task<void> startWith(std::shared_ptr<BridgeVault> vault, bool biometricAvailable);
    // Closes the server and every connection and leaves the vault's notifications; a later start
    // begins afresh with a new token.
    void stop();

    // The timers of the connection deadlines; the system's unless set before the start.
    void setTimers(Timers& timers) { timers_ = &timers; }

    // The one-time code of a TOTP configuration at a time in milliseconds (throws when the
    // configuration has none); installed where the program is put together.
    using TotpCodeSource = std::function<QString(const TotpConfig& config, qint64 unixMs)>;
    void setTotpCodeSource(TotpCodeSource source) { totpCode_ = std::move(source); }
    // The unlock actions and their lockout; without one they are unknown actions.
    void setUnlockHandler(std::shared_ptr<BridgeUnlockHandler> handler) { unlockHandler_ = std::move(handler); }
    // Registers the native-messaging host; started without waiting at the end of `start`.
    void setNativeHostRegistration(std::function<QCoro::Task<bool>()> registration) {
        registration_ = std::move(registration);
    }

    // --- Read by the settings section ---
    bool isRunning() const { return server_ != nullptr; }
    std::optional<quint16> port() const { return port_; }
    bool nativeHostRegistered() const { return nativeHostRegistered_; }
    qsizetype connectionCount() const { return connections_.size(); }
    // Connections that have not shown the token yet, upgraded or still upgrading.
    qsizetype connectionsWithoutToken() const;
    BiometricKeyService* biometricService() const { return biometricService_; }

    std::optional<qint64> lastActivityMs() const { return lastActivity_; }
    // What the idle timer runs every minute: ends the session after 15 minutes without activity.
    void idleTick();

    static constexpr int kIdleCheckIntervalMs = 60'000;
    static constexpr qint64 kSessionTimeoutMs = 900'000;
    static constexpr qint64 kReconnectWindowMs = 300'000;

signals:
    // The server started, a connection opened or closed, the native host was registered, or the
    // session expired.
    void changed();

private:
    struct Outcome {
        std::optional<Json> data;
        QString failure;
    };

    void onConnection(QWebSocket* socket);
    void dropConnection(QWebSocket* socket);
    void closeOverspent(QWebSocket* socket, BridgePeer* peer);
    static BridgePeer* peerOf(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QString& text);
    QCoro::Task<void> serveUnlock(QPointer<QWebSocket> socket, QString id, QString action, Json params);
    Outcome serveReading(QWebSocket* socket, const QString& action, const Json& params);
    std::optional<QString> guardReading(QWebSocket* socket);
    Outcome entriesForDomain(const Json& params);
    Outcome credentials(const Json& params);
    Outcome totp(const Json& params);
    Json stateData() const;
    const BridgeEntryIndex& entryIndex();

    void onVaultChanged();
    void broadcast(const std::string& message);
    void expireSession();
    void send(QWebSocket* socket, std::string message);
    QCoro::Task<void> registerNativeHost();

    bool started_ = false;
    Timers* timers_;
    std::unique_ptr<BridgeServer> server_;
    std::optional<quint16> port_;
    SessionToken token_;
    std::shared_ptr<BridgeVault> vault_;
    BiometricKeyService* biometricService_ = nullptr;
    bool biometricAvailable_ = false;
    bool nativeHostRegistered_ = false;
    std::optional<qint64> lastActivity_;
    QList<QWebSocket*> connections_;
    QSet<QWebSocket*> authenticated_;
    QSet<QWebSocket*> tokenVerified_;
    // Open sockets (listed or closing) that have not shown the token.
    QSet<QWebSocket*> withoutToken_;
    std::function<void()> unsubscribe_;
    QTimer idleTimer_;
    std::optional<BridgeEntryIndex> index_;

    TotpCodeSource totpCode_;
    std::shared_ptr<BridgeUnlockHandler> unlockHandler_;
    std::function<QCoro::Task<bool>()> registration_;
};

}  // namespace lockmere

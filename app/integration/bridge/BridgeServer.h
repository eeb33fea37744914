#pragma once

#include "app/platform/time/Timers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>
#include <memory>

class QTcpSocket;
class QWebSocket;

namespace lockmere {

class BridgeDeadline;

// The bridge's listening side: a TCP server on 127.0.0.1 that reads each request head itself,
// refuses a disallowed Origin with 403 before any upgrade, and hands the rest to the WebSocket
// server for the handshake. Accepted connections come out of `connected`, with the incoming
// message size capped. A connection that has not finished its upgrade within a few seconds is
// closed, and one beyond the places for peers without the token is closed at once.
class BridgeServer : public QObject {
    Q_OBJECT
public:
    explicit BridgeServer(Timers& timers, QObject* parent = nullptr);
    ~BridgeServer() override;

    // Binds 127.0.0.1 on a port the system chooses; false when that fails.
    bool listen();
    quint16 port() const { return tcp_.serverPort(); }

    // The connections upgraded but not yet holding the token, counted by the bridge; together
    // with those still upgrading they take the places for peers without the token.
    void setUpgradedWithoutToken(std::function<qsizetype()> count) { upgradedWithoutToken_ = std::move(count); }
    // Connections accepted and not yet upgraded (head or handshake under way).
    qsizetype upgrading() const;

    // A head must be complete within this many bytes, or the socket is closed.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;

signals:
    // A new WebSocket connection; the receiver owns it.
    void connected(QWebSocket* socket);

private:
    struct Upgrading {
        QPointer<QTcpSocket> socket;
        QPointer<BridgeDeadline> deadline;
    };

    void onTcpConnection();
    void onHeadData(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, const QByteArray& response);
    void onUpgraded();
    void onAcceptError();

    Timers& timers_;
    QTcpServer tcp_;
    QWebSocketServer webSockets_;
    mutable QList<Upgrading> upgrading_;
    std::function<qsizetype()> upgradedWithoutToken_;
    std::unique_ptr<Timer> acceptRetry_;
};

}  // namespace lockmere

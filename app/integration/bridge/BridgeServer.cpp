#include "app/integration/bridge/BridgeServer.h"

#include "app/integration/bridge/BridgeDeadline.h"
#include "app/integration/bridge/BridgeLimits.h"
#include "app/integration/bridge/OriginRule.h"
#include "app/integration/bridge/RequestHead.h"

#include <QDebug>
#include <QTcpSocket>
#include <QWebSocket>

#include <chrono>

namespace lockmere {

namespace {

QByteArray response(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

BridgeServer::BridgeServer(Timers& timers, QObject* parent)
    : QObject(parent),
      timers_(timers),
      webSockets_(QStringLiteral("Lockmere"), QWebSocketServer::NonSecureMode),
      acceptRetry_(timers.create([this] { tcp_.resumeAccepting(); })) {
    connect(&tcp_, &QTcpServer::newConnection, this, &BridgeServer::onTcpConnection);
    connect(&tcp_, &QTcpServer::acceptError, this, &BridgeServer::onAcceptError);
    connect(&webSockets_, &QWebSocketServer::newConnection, this, &BridgeServer::onUpgraded);
    // Our own deadline covers the handshake; the WebSocket server's is only a second guard.
    webSockets_.setHandshakeTimeout(bridge_limits::kUpgradeDeadlineMs * 2);
}

BridgeServer::~BridgeServer() = default;

bool BridgeServer::listen() { return tcp_.listen(QHostAddress::LocalHost, 0); }

qsizetype BridgeServer::upgrading() const {
    upgrading_.removeIf([](const Upgrading& u) { return u.socket.isNull(); });
    return upgrading_.size();
}

void BridgeServer::onTcpConnection() {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        socket->setParent(this);
        const qsizetype withoutToken = upgrading() + (upgradedWithoutToken_ ? upgradedWithoutToken_() : 0);
        if (withoutToken >= bridge_limits::kMaxConnectionsWithoutToken) {
            // No place left: closed at once, holding nothing.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* deadline = new BridgeDeadline(socket, timers_, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(std::chrono::milliseconds(bridge_limits::kUpgradeDeadlineMs));
        upgrading_.append(Upgrading{socket, deadline});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHeadData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onHeadData(socket);
    }
}

void BridgeServer::onHeadData(QTcpSocket* socket) {
    // The head is only peeked at: the WebSocket server reads it again for the handshake.
    const QByteArray buffered = socket->peek(kMaxHeadBytes + 4);
    const std::optional<RequestHead> head = parseRequestHead(buffered);
    if (!head) {
        if (buffered.size() > kMaxHeadBytes)
            refuse(socket, response("431 Request Header Fields Too Large", "Request header too large"));
        return;
    }
    if (!isAllowedOrigin(head->origins)) {
        refuse(socket, response("403 Forbidden", "Forbidden: invalid origin"));
        return;
    }
    // From here the socket belongs to the WebSocket server; the deadline keeps running until the
    // upgraded connection comes out.
    disconnect(socket, nullptr, this, nullptr);
    webSockets_.handleConnection(socket);
}

void BridgeServer::refuse(QTcpSocket* socket, const QByteArray& answer) {
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // What the client sent is read first: closing with unread input would reset the connection
    // and could lose the answer.
    socket->readAll();
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->write(answer);
    socket->disconnectFromHost();
}

void BridgeServer::onUpgraded() {
    while (QWebSocket* socket = webSockets_.nextPendingConnection()) {
        // The TCP connection it came from no longer counts as upgrading; its deadline ends.
        for (qsizetype i = 0; i < upgrading_.size(); ++i) {
            const Upgrading& u = upgrading_.at(i);
            if (u.socket && u.socket->peerPort() == socket->peerPort()) {
                delete u.deadline.data();
                upgrading_.removeAt(i);
                break;
            }
        }
        socket->setMaxAllowedIncomingMessageSize(bridge_limits::kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(bridge_limits::kMaxMessageBytes);
        emit connected(socket);
    }
}

void BridgeServer::onAcceptError() {
    // The server stops accepting after such an error; without this it would stay deaf for good.
    qWarning().noquote() << "[BrowserBridge] accepting a connection failed:" << tcp_.errorString();
    acceptRetry_->start(std::chrono::milliseconds(bridge_limits::kAcceptRetryMs));
}

}  // namespace lockmere

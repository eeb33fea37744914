#include "app/integration/bridge/BridgeServer.h"

#include "app/integration/bridge/BridgeLimits.h"
#include "app/integration/bridge/OriginRule.h"
#include "app/integration/bridge/RequestHead.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace lockmere {

namespace {

QByteArray response(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

BridgeServer::BridgeServer(QObject* parent)
    : QObject(parent), webSockets_(QStringLiteral("Lockmere"), QWebSocketServer::NonSecureMode) {
    connect(&tcp_, &QTcpServer::newConnection, this, &BridgeServer::onTcpConnection);
    connect(&webSockets_, &QWebSocketServer::newConnection, this, &BridgeServer::onUpgraded);
}

BridgeServer::~BridgeServer() = default;

bool BridgeServer::listen() { return tcp_.listen(QHostAddress::LocalHost, 0); }

void BridgeServer::onTcpConnection() {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        socket->setParent(this);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(kHeadTimeoutMs);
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
    // From here the socket belongs to the WebSocket server (which times the handshake itself).
    disconnect(socket, nullptr, this, nullptr);
    for (QTimer* timer : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        delete timer;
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
        socket->setMaxAllowedIncomingMessageSize(bridge_limits::kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(bridge_limits::kMaxMessageBytes);
        emit connected(socket);
    }
}

}  // namespace lockmere

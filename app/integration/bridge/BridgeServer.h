#pragma once

#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>

class QTcpSocket;
class QWebSocket;

namespace lockmere {

// The bridge's listening side: a TCP server on 127.0.0.1 that reads each request head itself,
// refuses a disallowed Origin with 403 before any upgrade, and hands the rest to the WebSocket
// server for the handshake. Accepted connections come out of `connected`, with the incoming
// message size capped.
class BridgeServer : public QObject {
    Q_OBJECT
public:
    explicit BridgeServer(QObject* parent = nullptr);
    ~BridgeServer() override;

    // Binds 127.0.0.1 on a port the system chooses; false when that fails.
    bool listen();
    quint16 port() const { return tcp_.serverPort(); }

    // A head must be complete within this many bytes and milliseconds, or the socket is closed.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr int kHeadTimeoutMs = 10'000;

signals:
    // A new WebSocket connection; the receiver owns it.
    void connected(QWebSocket* socket);

private:
    void onTcpConnection();
    void onHeadData(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, const QByteArray& response);
    void onUpgraded();

    QTcpServer tcp_;
    QWebSocketServer webSockets_;
};

}  // namespace lockmere

/*
 * Answers HTTP requests on the loopback address, driven entirely by socket signals and timers, so
 * it needs a running event loop. A new socket gets an entry in connections_; onReadyRead fills it
 * until the request head is complete and asks the handler for an answer, startAnswer turns that
 * into bytes, and writeMore sends them piece by piece as the socket drains. The entry is removed
 * when the socket disconnects, so startAnswer and writeMore look it up first and do nothing if it
 * is gone.
 */
#include "tests/entries/breach/RangeStandIn.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace lockmere::test {

namespace {

// Clients go by the number, so a status not listed here can carry any word.
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        default:
            return "Status";
    }
}

}  // namespace

RangeStandIn::RangeStandIn(Handler handler) : handler_(std::move(handler)), server_(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port; the server listens from here on, so baseAddress()
    // is valid as soon as the constructor returns.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &RangeStandIn::onNewConnection);
}

RangeStandIn::~RangeStandIn() {
    server_->close();
    for (QTcpSocket* socket : connections_.keys()) {
        // abort() emits disconnected at once. Without this line the handler would change
        // connections_ and count a hang-up that was the server's own doing. As the handler no
        // longer runs, the socket is deleted here.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString RangeStandIn::baseAddress() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort()); }

void RangeStandIn::releaseHeld() {
    // Empties held_ before the first answer starts, so a second call does not answer the same
    // sockets again.
    const auto held = std::exchange(held_, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        // The pointer is null if the client left and its socket was deleted while the answer was
        // held.
        if (socket)
            startAnswer(socket);
    }
}

void RangeStandIn::onNewConnection() {
    // Takes every connection that is waiting, as several may have come in by the time the signal
    // is handled.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connections_.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { writeMore(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Taking the entry out makes later timer calls for this socket harmless. A held or
            // delayed answer already counts as started, so a client that gives up waiting for it
            // is counted too.
            const Connection connection = connections_.take(socket);
            if (connection.started && !connection.done)
                ++hungUpEarly;
            socket->deleteLater();
        });
    }
}

void RangeStandIn::onReadyRead(QTcpSocket* socket) {
    Connection& connection = connections_[socket];
    // One answer per connection: whatever arrives after the first request head is ignored.
    if (connection.started)
        return;
    connection.request += socket->readAll();
    // The head may arrive in several reads, so the bytes are collected until the blank line that
    // ends it.
    const qsizetype end = connection.request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = connection.request.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    paths.append(path);
    QByteArray agent;
    for (const QByteArray& header : lines.mid(1)) {
        if (header.toLower().startsWith("user-agent:"))
            agent = header.mid(header.indexOf(':') + 1).trimmed();
    }
    // Added even when the header is absent, so userAgents and paths keep the same index for the
    // same request.
    userAgents.append(agent);
    // "/range/5BAA6" gives the handler "5BAA6"; another path gives it an empty prefix.
    const QString prefix = path.startsWith(QStringLiteral("/range/")) ? path.mid(7) : QString();
    connection.answer = handler_(prefix);
    connection.started = true;
    // A held answer waits for releaseHeld(). The timer in the other branch has the socket as its
    // context, so it does not fire once the socket is deleted.
    if (connection.answer.hold)
        held_.append(socket);
    else
        QTimer::singleShot(connection.answer.delayMs, socket, [this, socket] { startAnswer(socket); });
}

void RangeStandIn::startAnswer(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    const RangeAnswer& answer = it->answer;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status) + "\r\n";
    head += "Content-Type: text/plain\r\nConnection: close\r\n";
    // A declaredLength of 0 or more replaces the true size. If it is larger than the body, the
    // client sees the connection close in the middle of the answer.
    if (answer.declareLength)
        head += "Content-Length: " +
                QByteArray::number(answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size()) + "\r\n";
    head += "\r\n";
    it->pending = head + answer.body;
    // The head stands in front of the body in `pending`, so its size is added. With
    // pauseAfterBytes = 0 the head alone goes out before the pause.
    it->pauseAt = answer.pauseAfterBytes >= 0 ? head.size() + answer.pauseAfterBytes : -1;
    writeMore(socket);
}

void RangeStandIn::writeMore(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    // Goes on only when the previous piece has left the socket's buffer. A large answer is thus
    // not queued at once, and the server notices a hang-up before it has handed over the rest.
    if (it == connections_.end() || it->pending.isEmpty() || socket->bytesToWrite() > 0)
        return;
    constexpr qsizetype kChunk = 64 * 1024;
    qsizetype size = std::min(kChunk, it->pending.size());
    if (it->pauseAt == 0) {
        // Pause once: the client may hang up meanwhile; otherwise go on with the rest.
        it->pauseAt = -1;
        QTimer::singleShot(it->answer.pauseMs, socket, [this, socket] { writeMore(socket); });
        return;
    }
    // Cuts the piece so that it ends exactly at the pause. For a pause after 1 MiB + 4096 bytes,
    // sixteen full pieces go out and the seventeenth holds 4096 bytes plus the size of the head.
    if (it->pauseAt > 0)
        size = std::min(size, it->pauseAt);
    socket->write(it->pending.left(size));
    it->pending.remove(0, size);
    if (it->pauseAt > 0)
        it->pauseAt -= size;
    // `done` is set before the disconnect, so the disconnected handler does not count this
    // connection as hung up. disconnectFromHost() still writes what is in the buffer before it
    // closes.
    if (it->pending.isEmpty()) {
        it->done = true;
        ++completed;
        socket->disconnectFromHost();
    }
}

}  // namespace lockmere::test

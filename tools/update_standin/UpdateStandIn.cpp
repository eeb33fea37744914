/*
 * Runs a scripted HTTPS server on the loopback address. Each accepted connection gets its own TLS
 * socket and a buffer that collects bytes until the request headers are complete. The request is
 * then recorded and matched against the scripted replies, and the reply is sent whole, held back
 * after part of its body, or withheld. Held-back connections stay in a list from which later calls
 * push out more of the body. Scripted replies must be in place before the request arrives, since
 * the lookup happens then.
 */
#include "tools/update_standin/UpdateStandIn.h"

#include <QHostAddress>
#include <QSslConfiguration>

namespace lockmere::standin {

UpdateReply UpdateReply::json(int status, const QByteArray& body) {
    UpdateReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/json";
    return reply;
}

UpdateStandIn::UpdateStandIn(TestCertificate identity) : identity_(std::move(identity)) {}

UpdateStandIn::~UpdateStandIn() { close(); }

// Port 0 lets the system pick a free port, so `url` gives a usable address only after this has
// succeeded.
bool UpdateStandIn::start() { return listen(QHostAddress::LocalHost, 0); }

QString UpdateStandIn::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void UpdateStandIn::answer(const QByteArray& path, UpdateReply reply) { replies_[path] = std::move(reply); }

// Counts requests of every method, including those answered with 404 or not at all.
int UpdateStandIn::count(const QByteArray& path) const {
    int n = 0;
    for (const Request& r : requests_)
        n += r.path == path ? 1 : 0;
    return n;
}

int UpdateStandIn::sendMore(qsizetype bytes) {
    int open = 0;
    for (Stalled& stalled : stalled_) {
        // Entries are never removed from the list, so closed or deleted sockets are skipped here.
        if (!stalled.socket || stalled.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        ++open;
        stalled.socket->write(stalled.rest.left(bytes));
        // With 10 bytes left, `sendMore(4)` sends 4 and keeps 6, and `sendMore(8)` then sends
        // those 6. A connection with nothing left still counts as open.
        stalled.rest.remove(0, qMin(bytes, stalled.rest.size()));
    }
    return open;
}

void UpdateStandIn::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity_.certificate);
    tls.setPrivateKey(identity_.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(tls);
    // Headers may arrive over several `readyRead` signals, so the buffer outlives each call and is
    // freed on disconnect.
    auto* buffer = new QByteArray;
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] { serve(socket, buffer); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    socket->startServerEncryption();
}

void UpdateStandIn::serve(QSslSocket* socket, QByteArray* buffer) {
    buffer->append(socket->readAll());
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
    buffer->clear();
    Request request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    // The path keeps any query string, so a scripted path must include it to match.
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    requests_.append(request);

    UpdateReply reply;
    if (const auto it = replies_.constFind(request.path); request.method == "GET" && it != replies_.cend())
        reply = *it;
    else if (request.method == "GET" && fallback_)
        reply = *fallback_;
    else
        reply = UpdateReply{404, {}, {}, true, std::nullopt};

    // Checked after recording, so a silent request still shows up in `requests`.
    if (reply.silent)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.sendLength)
        out += "Content-Length: " + QByteArray::number(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (reply.stallAfter) {
        // Part of the body, then silence: the connection stays open until the client gives up.
        socket->write(out + reply.body.left(*reply.stallAfter));
        // For a 10-byte body and `stallAfter` 4, 4 bytes have gone out and 6 wait here for
        // `sendMore`.
        stalled_.append({socket, reply.body.mid(*reply.stallAfter)});
        return;
    }
    socket->write(out + reply.body);
    // Qt closes the socket only after pending data is written, which also marks the body's end
    // when no length was sent.
    socket->disconnectFromHost();
}

}  // namespace lockmere::standin

/*
 * Receives one HTTP request on the loopback address and hands its query to a coroutine. accept()
 * keeps the new sockets, read() gathers bytes until a request head is complete, and finish() then
 * stops listening and wakes waitForRequest(). A timeout, or close() before any request, goes
 * through the same finish() without a query, so done_ marks the end on every path. respond()
 * belongs after the wait, while answering_ still points at the socket whose request was read.
 */
#include "app/sync/oauth/LoopbackRedirectServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <qcorosignal.h>

namespace lockmere {

LoopbackRedirectServer::LoopbackRedirectServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &LoopbackRedirectServer::expireNow);
    connect(server_, &QTcpServer::newConnection, this, &LoopbackRedirectServer::accept);
}

LoopbackRedirectServer::~LoopbackRedirectServer() { close(); }

bool LoopbackRedirectServer::listen() { return server_->listen(QHostAddress(QHostAddress::LocalHost), 0); }

int LoopbackRedirectServer::port() const { return server_->serverPort(); }

bool LoopbackRedirectServer::isListening() const { return server_->isListening(); }

void LoopbackRedirectServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Connections can still be queued in the server when the request has already been taken.
        if (done_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        connections_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectServer::read(QTcpSocket* socket) {
    if (done_)
        return;
    // TCP may deliver the head in pieces, so the unfinished part is kept on the socket itself and
    // two connections never mix their bytes.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > maxHeadBytes)
            socket->abort();
        else
            socket->setProperty("head", head);
        return;
    }
    // "GET /?code=...&state=... HTTP/1.1": only the request target's query matters.
    const QList<QByteArray> start = head.left(head.indexOf("\r\n")).split(' ');
    // "GET /?code=ab&state=xy HTTP/1.1" gives the target "/?code=ab&state=xy" and the query
    // "code=ab&state=xy". value(1) is empty for a line without a target, which yields an empty
    // query rather than none.
    const QUrl target(QString::fromLatin1(start.value(1)), QUrl::TolerantMode);
    query_ = QUrlQuery(target.query(QUrl::FullyEncoded));
    answering_ = socket;
    finish();
}

void LoopbackRedirectServer::finish() {
    if (done_)
        return;
    // Set before the aborts and the signal, so that whatever they trigger finds the server done
    // and finished() is emitted once.
    done_ = true;
    limit_.stop();
    server_->close();
    // Connections other than the one being answered are no longer needed.
    for (const QPointer<QTcpSocket>& connection : std::as_const(connections_)) {
        if (connection && connection != answering_)
            connection->abort();
    }
    emit finished();
}

QCoro::Task<std::optional<QUrlQuery>> LoopbackRedirectServer::waitForRequest(int waitMs) {
    // After the end finished() does not come again, so waiting for it here would never return.
    if (!done_) {
        limit_.start(waitMs);
        QPointer<LoopbackRedirectServer> self(this);
        co_await qCoro(this, &LoopbackRedirectServer::finished);
        if (!self)
            co_return std::nullopt;
    }
    co_return query_;
}

QByteArray LoopbackRedirectServer::page(int status, const QString& heading, const QString& paragraph) {
    const QByteArray html = QStringLiteral(
                                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lockmere</title></head>"
                                "<body style=\"font-family: sans-serif; text-align: center; padding: 60px;\">"
                                "<h2>%1</h2><p>%2</p></body></html>")
                                .arg(heading.toHtmlEscaped(), paragraph.toHtmlEscaped())
                                .toUtf8();
    const QByteArray reason = status == 200 ? QByteArray("OK") : QByteArray("Bad Request");
    // Content-Length counts the UTF-8 bytes of the body, not its characters.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(html.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + html;
}

void LoopbackRedirectServer::respond(int status, const QString& heading, const QString& paragraph) {
    QTcpSocket* socket = answering_;
    // Without a request, after it was answered or once its browser socket is gone, there is
    // nothing to answer.
    if (!socket)
        return;
    answering_.clear();
    // Outlives this server until the answer is out: closing the server must not cut it off.
    socket->setParent(nullptr);
    connections_.removeAll(socket);
    socket->write(page(status, heading, paragraph));
    socket->flush();
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

void LoopbackRedirectServer::close() {
    finish();
    // A request that got no answer: its connection is dropped.
    if (QTcpSocket* unanswered = answering_) {
        answering_.clear();
        unanswered->abort();
    }
    server_->close();
}

void LoopbackRedirectServer::expireNow() {
    if (done_)
        return;
    // Both members are settled before finish(), whose signal lets the waiting caller read them.
    timedOut_ = true;
    query_.reset();
    finish();
}

}  // namespace lockmere

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrlQuery>

#include <qcorotask.h>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace lockmere {

// The short-lived HTTP server on 127.0.0.1 that receives the browser's return from a
// OneDrive login. It serves one request: the first complete request head on any connection
// (browsers open speculative connections that never send anything, or send later), whatever
// its method or path. Every other connection is dropped when the answer is given.
class LoopbackRedirectServer : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultWaitMs = 300000;
    // A request head larger than this is no redirect; its connection is dropped.
    static constexpr qsizetype maxHeadBytes = 16 * 1024;

    explicit LoopbackRedirectServer(QObject* parent = nullptr);
    ~LoopbackRedirectServer() override;

    // Binds 127.0.0.1 on a port the system chooses; false when that fails.
    bool listen();
    int port() const;
    bool isListening() const;

    // Waits for the first complete request for at most `waitMs`; its query, or none when the
    // time ran out or the server was closed.
    QCoro::Task<std::optional<QUrlQuery>> waitForRequest(int waitMs = defaultWaitMs);
    // Answers the request with a small HTML page (heading and paragraph, both escaped), lets it
    // reach the browser and then closes the connection.
    void respond(int status, const QString& heading, const QString& paragraph);
    // Stops listening and drops every connection; a pending wait ends with none.
    void close();
    // Ends the wait as if the time had run out (tests own the clock).
    void expireNow();
    bool timedOut() const { return timedOut_; }

    static QByteArray page(int status, const QString& heading, const QString& paragraph);

signals:
    void finished();

private:
    void accept();
    void read(QTcpSocket* socket);
    void finish();

    QTcpServer* server_;
    QList<QPointer<QTcpSocket>> connections_;
    QPointer<QTcpSocket> answering_;
    std::optional<QUrlQuery> query_;
    QTimer limit_;
    bool done_ = false;
    bool timedOut_ = false;
};

}  // namespace lockmere

#pragma once

// A stand-in for the password-range service on 127.0.0.1, for the breach check tests: a few
// lines of HTTP/1.1 over QTcpServer, one answer per connection ("Connection: close"). It
// records what the client asked and whether the client hung up before an answer was complete.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace lockmere::test {

struct RangeAnswer {
    int status = 200;
    QByteArray body;
    bool declareLength = true;   // send Content-Length (else the body ends when the connection closes)
    qint64 declaredLength = -1;  // a Content-Length other than the body's size
    int delayMs = 0;             // wait before answering
    bool hold = false;           // answer only after releaseHeld()
    // Send this many body bytes, then wait up to pauseMs for the client to hang up before the rest.
    qint64 pauseAfterBytes = -1;
    int pauseMs = 3000;
};

class RangeStandIn : public QObject {
public:
    using Handler = std::function<RangeAnswer(const QString& prefix)>;

    explicit RangeStandIn(Handler handler);
    ~RangeStandIn() override;

    // "http://127.0.0.1:<port>"
    QString baseAddress() const;

    void releaseHeld();

    QStringList paths;             // request paths in order of arrival
    QList<QByteArray> userAgents;  // User-Agent of each request
    int completed = 0;             // answers sent in full
    int hungUpEarly = 0;           // connections the client closed before its answer was complete

private:
    struct Connection {
        QByteArray request;
        RangeAnswer answer;
        QByteArray pending;   // response bytes not yet written
        qint64 pauseAt = -1;  // offset in `pending` where the pause starts
        bool started = false;
        bool done = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void startAnswer(QTcpSocket* socket);
    void writeMore(QTcpSocket* socket);

    Handler handler_;
    QTcpServer* server_;
    QHash<QTcpSocket*, Connection> connections_;
    QList<QPointer<QTcpSocket>> held_;
};

}  // namespace lockmere::test

#pragma once

#include "tools/cloud_standin/TestCertificate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

#include <optional>

namespace lockmere::standin {

// One scripted answer of the update stand-in.
struct UpdateReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/octet-stream";
    // Without a length the body ends when the connection closes.
    bool sendLength = true;
    // Sends this many bytes of the body and then nothing more, keeping the connection open
    // (`sendMore` sends further pieces).
    std::optional<qsizetype> stallAfter;
    // The length announced instead of the body's own.
    std::optional<qint64> announcedLength;
    // Reads the request and never answers.
    bool silent = false;

    static UpdateReply json(int status, const QByteArray& body);
};

// HTTPS stand-in of the version endpoint and of installer downloads on 127.0.0.1 and a free
// port. Answers are scripted per path (GET only); other paths get 404. Requested paths and
// their headers are recorded.
class UpdateStandIn : public QTcpServer {
public:
    explicit UpdateStandIn(TestCertificate identity);
    ~UpdateStandIn() override;

    bool start();
    int port() const { return serverPort(); }
    QString url(const QString& path) const;

    void answer(const QByteArray& path, UpdateReply reply);
    // The answer to GET requests of paths without one of their own (default: 404).
    void answerOthers(UpdateReply reply) { fallback_ = std::move(reply); }

    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    const QList<Request>& requests() const { return requests_; }
    int count(const QByteArray& path) const;
    // Sends up to `bytes` more of the body on every stalled connection; the number of such
    // connections that are still open.
    int sendMore(qsizetype bytes);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QSslSocket* socket, QByteArray* buffer);

    TestCertificate identity_;
    QMap<QByteArray, UpdateReply> replies_;
    std::optional<UpdateReply> fallback_;
    QList<Request> requests_;
    struct Stalled {
        QPointer<QSslSocket> socket;
        QByteArray rest;
    };
    QList<Stalled> stalled_;
};

}  // namespace lockmere::standin

#pragma once

#include "tools/cloud_standin/TestCertificate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace lockmere::standin {

// One request as the stand-in received it.
struct Request {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The path's "{name}" segments of a pattern route, percent-decoded.
    QMap<QString, QString> params;

    std::optional<QByteArray> header(const QByteArray& name) const;
    QString param(const QString& name) const { return params.value(name); }
};

// What the stand-in answers. `delayMs` holds the answer back (`kHeld`: until the test calls
// `releaseHeld`); `drop` closes the connection without any answer (the client sees a broken
// connection).
struct Response {
    static constexpr int kHeld = -1;

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool drop = false;

    static Response json(int status, const nlohmann::ordered_json& body, int delayMs = 0);
    static Response empty(int status) { return Response{status, {}, {}, 0, false}; }
    static Response dropped() { return Response{0, {}, {}, 0, true}; }
};

// HTTPS stand-in of the backend on 127.0.0.1 (a free port unless one is given). Handlers are
// scripted per method and path, or per method and path pattern ("/api/vaults/{id}/meta":
// each "{name}" matches one segment); an exact path wins over a pattern, a later route over an
// earlier one for the same request, and unscripted
// requests get 404. Every request that arrives is recorded (unless recording is off), as is
// every TLS handshake that completed or failed.
class CloudStandIn : public QTcpServer {
public:
    using Handler = std::function<Response(const Request&)>;

    explicit CloudStandIn(TestCertificate identity, QList<QSslCertificate> chain = {});
    ~CloudStandIn() override;

    bool start(quint16 port = 0);
    int port() const { return serverPort(); }

    void on(const QByteArray& method, const QByteArray& path, Handler handler);
    void onPattern(const QByteArray& method, const QByteArray& pattern, Handler handler);
    // Answers the scripted responses in turn; the last one repeats.
    void script(const QByteArray& method, const QByteArray& path, QList<Response> responses);

    const QList<Request>& requests() const { return requests_; }
    int count(const QByteArray& method, const QByteArray& path) const;
    int handshakes() const { return handshakes_; }
    int failedHandshakes() const { return failedHandshakes_; }
    // Responses written so far (delayed ones once their delay is over; dropped ones not).
    int answered() const { return answered_; }
    // Answers held back with `Response::kHeld`: how many wait, and answering them all now.
    int heldCount() const { return static_cast<int>(held_.size()); }
    void releaseHeld();
    // Large runs (benchmarks) switch the request log off.
    void setRecording(bool on) { recording_ = on; }
    // Largest request body accepted; larger ones get 413 and the connection is closed.
    static constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QSslSocket* socket, QByteArray* buffer);
    Response dispatch(Request& request) const;

    struct PatternRoute {
        QByteArray method;
        QList<QByteArray> segments;
        Handler handler;
    };

    TestCertificate identity_;
    QList<QSslCertificate> chain_;
    QMap<QByteArray, Handler> handlers_;
    QList<PatternRoute> patterns_;
    bool recording_ = true;
    QList<Request> requests_;
    int handshakes_ = 0;
    int failedHandshakes_ = 0;
    int answered_ = 0;
    std::vector<std::function<void()>> held_;
};

}  // namespace lockmere::standin

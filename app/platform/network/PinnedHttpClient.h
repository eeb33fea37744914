#pragma once

#include "app/platform/network/HttpReply.h"
#include "app/platform/time/Timers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QByteArrayView;
class QNetworkAccessManager;
class QNetworkReply;
class QSslError;

namespace lockmere {

struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Limit on the whole exchange, connection and TLS handshake included.
    std::chrono::milliseconds timeout{30000};
    // Largest reply body read; a larger one is cut off and fails as an invalid reply.
    qint64 maxReplyBytes = 64 * 1024 * 1024;
};

// HTTPS client whose trust store holds only the built-in root certificate. A chain that does
// not verify against it is accepted only from the client's own host and only when the
// server certificate's SHA-256 digest is one of the client's pins; otherwise the handshake
// fails before anything of the request is sent. System proxy settings are ignored and
// redirects are returned as replies, so a token never follows a redirect elsewhere.
// Hosts under the reserved ".invalid" name are never looked up: requests to them fail at once.
//
// However a request ends (finished, cut off at a limit, timed out, the client closed), the
// waiting coroutine resumes from the event loop, never inside a signal of the reply, so the
// caller may destroy the client as soon as it resumes. Time limits run on `timers`.
class PinnedHttpClient {
public:
    PinnedHttpClient(QString host, QStringList pins, QList<QSslCertificate> trustedRoots,
                     Timers& timers = Timers::system());
    ~PinnedHttpClient();
    PinnedHttpClient(const PinnedHttpClient&) = delete;
    PinnedHttpClient& operator=(const PinnedHttpClient&) = delete;

    const QString& host() const { return host_; }
    const QStringList& pins() const { return pins_; }

    // Sends one request and returns its reply whatever the status. Failures without a reply
    // throw SocketException, HttpClientException (ClientClosedException once closed),
    // TlsException or RequestTimeoutException; a reply body over the request's limit throws
    // InvalidReplyException (never repeated).
    QCoro::Task<HttpReply> send(HttpRequest request);

    // Streams the reply body of one request to `onChunk` as it arrives instead of keeping it.
    // `onHeaders` gets the status and the announced length (-1 when none) before the first
    // chunk; either callback stops the transfer by returning false (the connection is
    // dropped). Here `request.timeout` is a stall limit: the longest wait for the reply's
    // headers or for the next bytes. Returns the status; transport failures throw as for `send`.
    QCoro::Task<int> stream(HttpRequest request, std::function<bool(int status, qint64 length)> onHeaders,
                            std::function<bool(QByteArrayView chunk)> onChunk);

    // Aborts requests in flight; they and later sends fail with ClientClosedException.
    void close();
    bool isClosed() const { return *closed_; }

    // Standard base64 of SHA-256 over the certificate's DER encoding.
    static QString pinOf(const QSslCertificate& certificate);

private:
    bool acceptsUnverified(const QNetworkReply& reply) const;
    QNetworkReply* start(const HttpRequest& request);

    QString host_;
    QStringList pins_;
    QSslConfiguration tls_;
    Timers& timers_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    // Shared with the requests in flight, which read it after the client may be gone.
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
};

// Makes a pinned client for `host` (default: the backend host). Without `pins`, the crash-report
// host (exact text equality) gets pin set A and every other host pin set B.
std::unique_ptr<PinnedHttpClient> createPinnedHttpClient(std::optional<QString> host = std::nullopt,
                                                         std::optional<QStringList> pins = std::nullopt,
                                                         Timers& timers = Timers::system());

}  // namespace lockmere

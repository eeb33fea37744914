#include "app/platform/network/PinnedHttpClient.h"

#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/TransportErrors.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <qcoronetworkreply.h>

namespace lockmere {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool carriesHttpReply(const QNetworkReply& reply) {
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    // Statuses of 4xx and 5xx show up as content and server "errors"; they are replies all the same
    // (a 400 shows up as an "invalid operation" of the protocol).
    const int code = reply.error();
    return reply.error() == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           reply.error() == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

[[noreturn]] void throwTransportError(const QNetworkReply& reply, bool timedOut, bool closed) {
    const QString text = reply.errorString();
    if (timedOut)
        throw RequestTimeoutException(QStringLiteral("Zeitlimit der Anfrage überschritten"));
    const int code = reply.error();
    switch (reply.error()) {
        case QNetworkReply::TimeoutError:
            throw RequestTimeoutException(text);
        case QNetworkReply::SslHandshakeFailedError:
            throw TlsException(text);
        case QNetworkReply::OperationCanceledError:
            if (closed)
                throw HttpClientException(QStringLiteral("Client wurde geschlossen"));
            throw SocketException(text);
        default:
            break;
    }
    if ((code >= 1 && code <= 99) || (code >= 101 && code <= 199))
        throw SocketException(text);
    throw HttpClientException(text);
}

}  // namespace

PinnedHttpClient::PinnedHttpClient(QString host, QStringList pins, QList<QSslCertificate> trustedRoots)
    : host_(std::move(host)), pins_(std::move(pins)), manager_(std::make_unique<QNetworkAccessManager>()) {
    tls_ = QSslConfiguration::defaultConfiguration();
    // Replacing the list also stops Qt from loading the system's roots on demand.
    tls_.setCaCertificates(trustedRoots);
    tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PinnedHttpClient::~PinnedHttpClient() { close(); }

QString PinnedHttpClient::pinOf(const QSslCertificate& certificate) {
    return QString::fromLatin1(QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toBase64());
}

bool PinnedHttpClient::acceptsUnverified(const QNetworkReply& reply) const {
    if (reply.url().host() != host_)
        return false;
    const QSslCertificate server = reply.sslConfiguration().peerCertificate();
    return !server.isNull() && pins_.contains(pinOf(server));
}

QNetworkReply* PinnedHttpClient::start(const HttpRequest& request) {
    QNetworkRequest outgoing(request.url);
    outgoing.setSslConfiguration(tls_);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);

    QNetworkReply* raw = request.body.isNull() ? manager_->sendCustomRequest(outgoing, request.method)
                                               : manager_->sendCustomRequest(outgoing, request.method, request.body);
    // Runs during the handshake, before any byte of the request leaves: errors not ignored
    // here end the connection.
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [this, raw](const QList<QSslError>& errors) {
        if (acceptsUnverified(*raw))
            raw->ignoreSslErrors(errors);
    });
    return raw;
}

QCoro::Task<HttpReply> PinnedHttpClient::send(HttpRequest request) {
    if (closed_)
        throw HttpClientException(QStringLiteral("Client wurde geschlossen"));

    QNetworkReply* raw = start(request);
    std::unique_ptr<QNetworkReply, DeleteLater> owned(raw);

    bool tooLarge = false;
    const QMetaObject::Connection sizeWatch =
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, &tooLarge, max = request.maxReplyBytes](qint64 received, qint64) {
                             if (received > max && !tooLarge) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    limit.start(request.timeout);

    QPointer<QNetworkReply> watched(raw);
    co_await raw;
    limit.stop();
    QObject::disconnect(sizeWatch);
    if (!watched)
        throw HttpClientException(QStringLiteral("Client wurde geschlossen"));
    if (tooLarge)
        throw InvalidReplyException(QStringLiteral("Antwort größer als %1 Bytes").arg(request.maxReplyBytes));

    if (timedOut || !carriesHttpReply(*raw))
        throwTransportError(*raw, timedOut, closed_);

    HttpReply reply;
    reply.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : raw->rawHeaderPairs())
        reply.headers.append(pair);
    reply.body = raw->readAll();
    co_return reply;
}

QCoro::Task<int> PinnedHttpClient::stream(HttpRequest request, std::function<bool(int, qint64)> onHeaders,
                                          std::function<bool(QByteArrayView)> onChunk) {
    if (closed_)
        throw HttpClientException(QStringLiteral("Client wurde geschlossen"));

    QNetworkReply* raw = start(request);
    std::unique_ptr<QNetworkReply, DeleteLater> owned(raw);
    // The handlers below use this frame; none may run once it is gone.
    struct Unhook {
        QPointer<QNetworkReply> reply;
        ~Unhook() {
            if (reply)
                reply->disconnect();
        }
    } unhook{raw};

    bool timedOut = false;
    bool stopped = false;
    bool headersSeen = false;
    int status = 0;
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    stall.start(request.timeout);

    // Aborted from the event loop: an abort finishes the reply at once, which would resume and
    // end this coroutine inside the very handler that is still reading its frame.
    auto stop = [raw, &stopped] {
        stopped = true;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    auto headers = [raw, &headersSeen, &status, &onHeaders, &stop]() -> bool {
        if (headersSeen)
            return true;
        const QVariant code = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid())
            return false;
        headersSeen = true;
        status = code.toInt();
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (onHeaders && !onHeaders(status, length.isValid() ? length.toLongLong() : -1)) {
            stop();
            return false;
        }
        return true;
    };
    auto drain = [raw, &stopped, &onChunk, &stop, &headers, &stall, timeout = request.timeout] {
        if (stopped || !headers())
            return;
        stall.start(timeout);
        while (!stopped && raw->bytesAvailable() > 0) {
            const QByteArray chunk = raw->read(64 * 1024);
            if (chunk.isEmpty())
                break;
            if (onChunk && !onChunk(QByteArrayView(chunk)))
                stop();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&headers] { headers(); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);

    QPointer<QNetworkReply> watched(raw);
    co_await raw;
    stall.stop();
    if (!watched)
        throw HttpClientException(QStringLiteral("Client wurde geschlossen"));
    if (stopped)
        co_return status;
    if (timedOut || !carriesHttpReply(*raw))
        throwTransportError(*raw, timedOut, closed_);
    drain();
    if (stopped || headersSeen)
        co_return status;
    co_return raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void PinnedHttpClient::close() {
    closed_ = true;
    if (!manager_)
        return;
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
        if (reply->isRunning())
            reply->abort();
    }
}

std::unique_ptr<PinnedHttpClient> createPinnedHttpClient(std::optional<QString> host, std::optional<QStringList> pins) {
    const CloudConfig& config = CloudConfig::current();
    const QString target = host.value_or(config.backendHost);
    QStringList chosen;
    if (pins)
        chosen = *pins;
    else
        chosen = target == config.crashReportHost ? config.pinSetA : config.pinSetB;
    const QList<QSslCertificate> roots = QSslCertificate::fromData(config.trustedRootPem, QSsl::Pem);
    return std::make_unique<PinnedHttpClient>(target, chosen, roots);
}

}  // namespace lockmere

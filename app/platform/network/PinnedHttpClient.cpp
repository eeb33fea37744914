#include "app/platform/network/PinnedHttpClient.h"

#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/TransportErrors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>

#include <coroutine>
#include <vector>

namespace lockmere {

namespace {

const QString closedText = QStringLiteral("Client wurde geschlossen");

bool carriesHttpReply(const QNetworkReply& reply) {
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    // Statuses of 4xx and 5xx show up as content and server "errors"; they are replies all the same
    // (a 400 shows up as an "invalid operation" of the protocol).
    const int code = reply.error();
    return reply.error() == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           reply.error() == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

[[noreturn]] void throwTransportError(const QNetworkReply& reply) {
    const QString text = reply.errorString();
    const int code = reply.error();
    switch (reply.error()) {
        case QNetworkReply::TimeoutError:
            throw RequestTimeoutException(text);
        case QNetworkReply::SslHandshakeFailedError:
            throw TlsException(text);
        case QNetworkReply::OperationCanceledError:
            throw SocketException(text);
        default:
            break;
    }
    if ((code >= 1 && code <= 99) || (code >= 101 && code <= 199))
        throw SocketException(text);
    throw HttpClientException(text);
}

// Names under ".invalid" never resolve (they are reserved for that): asking the resolver would
// only send the name out of the machine. Such a request fails as if offline.
void refuseReservedHost(const QUrl& url) {
    QString host = url.host().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid")))
        throw SocketException(QStringLiteral("Host nicht erreichbar: %1").arg(host));
}

// Why a request was stopped before its reply finished on its own.
enum class Stop { none, timedOut, tooLarge, byCaller };

// One request in flight. The awaiting coroutine owns it; the reply's handlers and the time
// limit hold it weakly, so none of them runs once the coroutine is done with it. Every way a
// request ends goes through `end()`: the reply finished (also after an abort, which finishes it
// at once) or was destroyed with its client. The coroutine then resumes from the event loop,
// never inside the reply's signal: the resumed code may destroy the client and with it the reply.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    static std::shared_ptr<Exchange> begin(QNetworkReply* reply, Timers& timers, std::chrono::milliseconds limit) {
        auto exchange = std::make_shared<Exchange>();
        exchange->reply_ = reply;
        const std::weak_ptr<Exchange> weak = exchange;
        exchange->limit_ = timers.create([weak] {
            if (const std::shared_ptr<Exchange> self = weak.lock())
                self->halt(Stop::timedOut);
        });
        auto ended = [weak] {
            if (const std::shared_ptr<Exchange> self = weak.lock())
                self->end();
        };
        exchange->links_.push_back(QObject::connect(reply, &QNetworkReply::finished, reply, ended));
        exchange->links_.push_back(QObject::connect(reply, &QObject::destroyed, ended));
        exchange->limit_->start(limit);
        return exchange;
    }

    Exchange() = default;
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    ~Exchange() {
        unhook();
        limit_.reset();
        if (QNetworkReply* reply = reply_.data()) {
            if (reply->isRunning())
                reply->abort();
            // Never deleted at once: this may run while the reply is still busy with itself.
            reply->deleteLater();
        }
    }

    // Calls `handler` on each emission of `signal` (one without arguments) while the request runs
    // and has not been stopped.
    template <typename Signal, typename Handler>
    void watch(Signal signal, Handler handler) {
        const std::weak_ptr<Exchange> weak = weak_from_this();
        QNetworkReply* reply = reply_.data();
        links_.push_back(QObject::connect(reply, signal, reply, [weak, handler] {
            const std::shared_ptr<Exchange> self = weak.lock();
            if (self && !self->done_ && self->stop_ == Stop::none)
                handler(*self);
        }));
    }

    // Stops the request: the reply is aborted from the event loop, and the request ends as
    // `why` says.
    void halt(Stop why) {
        if (done_ || stop_ != Stop::none)
            return;
        stop_ = why;
        QNetworkReply* reply = reply_.data();
        if (!reply)
            return;
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (reply->isRunning())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }

    // (Re)starts the time limit; used as a stall limit while data arrives.
    void restartLimit(std::chrono::milliseconds limit) {
        if (!done_)
            limit_->start(limit);
    }

    QNetworkReply* reply() const { return reply_.data(); }
    Stop stop() const { return stop_; }
    bool done() const { return done_; }

    // Awaits the end of the request. Copyable: GCC 12 may copy an awaiter before suspending on it.
    struct Ended {
        std::shared_ptr<Exchange> exchange;
        bool await_ready() const noexcept { return exchange->done_; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { exchange->waiting_ = waiting; }
        void await_resume() const noexcept {}
    };

private:
    void unhook() {
        for (const QMetaObject::Connection& link : links_)
            QObject::disconnect(link);
        links_.clear();
    }

    void end() {
        if (done_)
            return;
        done_ = true;
        // A limit that runs out from now on is no time-out: the request is over.
        limit_->stop();
        unhook();
        if (!waiting_)
            return;
        const std::weak_ptr<Exchange> weak = weak_from_this();
        auto resume = [weak] {
            std::shared_ptr<Exchange> self = weak.lock();
            if (!self || !self->waiting_)
                return;
            const std::coroutine_handle<> waiting = std::exchange(self->waiting_, {});
            self.reset();
            waiting.resume();
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
        else
            resume();
    }

    QPointer<QNetworkReply> reply_;
    std::unique_ptr<Timer> limit_;
    std::vector<QMetaObject::Connection> links_;
    std::coroutine_handle<> waiting_;
    Stop stop_ = Stop::none;
    bool done_ = false;
};

// What a streamed request has seen so far; shared by its handlers and the awaiting coroutine.
struct Reading {
    std::function<bool(int, qint64)> onHeaders;
    std::function<bool(QByteArrayView)> onChunk;
    std::chrono::milliseconds stallLimit{0};
    bool headersSeen = false;
    int status = 0;
};

// Hands the status and length to `onHeaders` once they are known; false while the body must not
// be read (headers not yet there, or refused).
bool takeHeaders(Exchange& exchange, Reading& reading) {
    if (reading.headersSeen)
        return exchange.stop() == Stop::none;
    QNetworkReply& reply = *exchange.reply();
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return false;
    reading.headersSeen = true;
    reading.status = code.toInt();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (reading.onHeaders && !reading.onHeaders(reading.status, length.isValid() ? length.toLongLong() : -1)) {
        exchange.halt(Stop::byCaller);
        return false;
    }
    return true;
}

void drainBody(Exchange& exchange, Reading& reading) {
    if (!takeHeaders(exchange, reading))
        return;
    exchange.restartLimit(reading.stallLimit);
    QNetworkReply& reply = *exchange.reply();
    while (exchange.stop() == Stop::none && reply.bytesAvailable() > 0) {
        const QByteArray chunk = reply.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (reading.onChunk && !reading.onChunk(QByteArrayView(chunk)))
            exchange.halt(Stop::byCaller);
    }
}

// Whether the reply ended because its client was closed (or went away with it).
bool endedByClose(const Exchange& exchange, bool clientClosed) {
    const QNetworkReply* reply = exchange.reply();
    return !reply || (clientClosed && reply->error() == QNetworkReply::OperationCanceledError);
}

}  // namespace

PinnedHttpClient::PinnedHttpClient(QString host, QStringList pins, QList<QSslCertificate> trustedRoots, Timers& timers)
    : host_(std::move(host)),
      pins_(std::move(pins)),
      timers_(timers),
      manager_(std::make_unique<QNetworkAccessManager>()) {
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

// After the reply ends, neither `send` nor `stream` touches the client: its owner may be gone.
QCoro::Task<HttpReply> PinnedHttpClient::send(HttpRequest request) {
    if (*closed_)
        throw ClientClosedException(closedText);
    refuseReservedHost(request.url);
    const std::shared_ptr<bool> closed = closed_;
    const qint64 max = request.maxReplyBytes;

    const std::shared_ptr<Exchange> exchange = Exchange::begin(start(request), timers_, request.timeout);
    // Cut off as soon as the announced or the received length passes the limit.
    exchange->watch(&QNetworkReply::metaDataChanged, [max](Exchange& e) {
        const QVariant length = e.reply()->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > max)
            e.halt(Stop::tooLarge);
    });
    exchange->watch(&QNetworkReply::readyRead, [max](Exchange& e) {
        if (e.reply()->bytesAvailable() > max)
            e.halt(Stop::tooLarge);
    });

    // Named: GCC 12 mishandles temporaries with destructors inside co_await.
    Exchange::Ended ended{exchange};
    co_await ended;

    if (exchange->stop() == Stop::tooLarge)
        throw InvalidReplyException(QStringLiteral("Antwort größer als %1 Bytes").arg(max));
    if (exchange->stop() == Stop::timedOut)
        throw RequestTimeoutException(QStringLiteral("Zeitlimit der Anfrage überschritten"));
    if (endedByClose(*exchange, *closed))
        throw ClientClosedException(closedText);
    QNetworkReply& raw = *exchange->reply();
    if (raw.bytesAvailable() > max)
        throw InvalidReplyException(QStringLiteral("Antwort größer als %1 Bytes").arg(max));
    if (!carriesHttpReply(raw))
        throwTransportError(raw);

    HttpReply reply;
    reply.status = raw.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : raw.rawHeaderPairs())
        reply.headers.append(pair);
    reply.body = raw.readAll();
    co_return reply;
}

QCoro::Task<int> PinnedHttpClient::stream(HttpRequest request, std::function<bool(int, qint64)> onHeaders,
                                          std::function<bool(QByteArrayView)> onChunk) {
    if (*closed_)
        throw ClientClosedException(closedText);
    refuseReservedHost(request.url);
    const std::shared_ptr<bool> closed = closed_;

    auto reading = std::make_shared<Reading>();
    reading->onHeaders = std::move(onHeaders);
    reading->onChunk = std::move(onChunk);
    reading->stallLimit = request.timeout;
    const std::shared_ptr<Exchange> exchange = Exchange::begin(start(request), timers_, request.timeout);
    exchange->watch(&QNetworkReply::metaDataChanged, [reading](Exchange& e) { takeHeaders(e, *reading); });
    exchange->watch(&QNetworkReply::readyRead, [reading](Exchange& e) { drainBody(e, *reading); });

    // Named: GCC 12 mishandles temporaries with destructors inside co_await.
    Exchange::Ended ended{exchange};
    co_await ended;

    if (exchange->stop() == Stop::byCaller)
        co_return reading->status;
    if (exchange->stop() == Stop::timedOut)
        throw RequestTimeoutException(QStringLiteral("Zeitlimit der Anfrage überschritten"));
    if (endedByClose(*exchange, *closed))
        throw ClientClosedException(closedText);
    QNetworkReply& raw = *exchange->reply();
    if (!carriesHttpReply(raw))
        throwTransportError(raw);
    drainBody(*exchange, *reading);
    if (exchange->stop() == Stop::byCaller || reading->headersSeen)
        co_return reading->status;
    co_return raw.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void PinnedHttpClient::close() {
    *closed_ = true;
    if (!manager_)
        return;
    // Each aborted reply finishes at once; its request resumes later, from the event loop.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
        if (reply->isRunning())
            reply->abort();
    }
}

std::unique_ptr<PinnedHttpClient> createPinnedHttpClient(std::optional<QString> host, std::optional<QStringList> pins,
                                                         Timers& timers) {
    const CloudConfig& config = CloudConfig::current();
    const QString target = host.value_or(config.backendHost);
    QStringList chosen;
    if (pins)
        chosen = *pins;
    else
        chosen = target == config.crashReportHost ? config.pinSetA : config.pinSetB;
    const QList<QSslCertificate> roots = QSslCertificate::fromData(config.trustedRootPem, QSsl::Pem);
    return std::make_unique<PinnedHttpClient>(target, chosen, roots, timers);
}

}  // namespace lockmere

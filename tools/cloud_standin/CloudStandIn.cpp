/*
 * Accepts TLS connections, gathers bytes until a whole HTTP request is there, and answers it from
 * the registered routes. incomingConnection prepares the socket and calls serve whenever data
 * arrives; serve parses and records the request, lets dispatch pick the handler, and sends the
 * answer at once, after a delay or on release. Each connection carries one request and is closed
 * after its answer.
 */
#include "tools/cloud_standin/CloudStandIn.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace lockmere::standin {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

QByteArray key(const QByteArray& method, const QByteArray& path) { return method + ' ' + path; }

}  // namespace

// Names are compared without regard to case, and the first of several equal headers wins.
std::optional<QByteArray> Request::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

Response Response::json(int status, const nlohmann::ordered_json& body, int delayMs) {
    return Response{status, QByteArray::fromStdString(body.dump()), "application/json", delayMs, false};
}

CloudStandIn::CloudStandIn(TestCertificate identity, QList<QSslCertificate> chain)
    : identity_(std::move(identity)), chain_(std::move(chain)) {}

CloudStandIn::~CloudStandIn() { close(); }

bool CloudStandIn::start(quint16 port) { return listen(QHostAddress::LocalHost, port); }

void CloudStandIn::on(const QByteArray& method, const QByteArray& path, Handler handler) {
    handlers_[key(method, path)] = std::move(handler);
}

void CloudStandIn::onPattern(const QByteArray& method, const QByteArray& pattern, Handler handler) {
    // Newest first: a test's route put on a stand-in with built-in routes takes precedence.
    patterns_.prepend(PatternRoute{method, pattern.split('/'), std::move(handler)});
}

Response CloudStandIn::dispatch(Request& request) const {
    // Routes ignore the query: "/a?x=1" is looked up as "/a", while request.path keeps the full
    // text for the handler.
    const QByteArray path =
        request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
    const auto exact = handlers_.find(key(request.method, path));
    if (exact != handlers_.end())
        return (*exact)(request);
    // The path is split before it is percent-decoded, so an encoded slash stays inside its
    // segment.
    const QList<QByteArray> segments = path.split('/');
    for (const PatternRoute& route : patterns_) {
        if (route.method != request.method || route.segments.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            const QByteArray& want = route.segments[i];
            if (want.startsWith('{') && want.endsWith('}')) {
                // A placeholder needs some text: "/api/vaults//meta" does not match
                // "/api/vaults/{id}/meta".
                if (segments[i].isEmpty())
                    match = false;
                else
                    params.insert(QString::fromUtf8(want.mid(1, want.size() - 2)),
                                  QString::fromUtf8(QByteArray::fromPercentEncoding(segments[i])));
            } else if (want != segments[i]) {
                match = false;
            }
        }
        if (match) {
            // Set only after every segment fits, so a half-matched route leaves no parameters
            // behind.
            request.params = std::move(params);
            return route.handler(request);
        }
    }
    return Response::empty(404);
}

void CloudStandIn::script(const QByteArray& method, const QByteArray& path, QList<Response> responses) {
    // The queue is shared because std::function may copy the handler, and all copies must advance
    // the same sequence.
    auto queue = std::make_shared<QList<Response>>(std::move(responses));
    on(method, path, [queue](const Request&) {
        // The last response is never taken out: for 401, 200 the first call gets 401 and all later
        // ones 200. An empty list answers 500.
        if (queue->size() > 1)
            return queue->takeFirst();
        return queue->value(0, Response::empty(500));
    });
}

int CloudStandIn::count(const QByteArray& method, const QByteArray& path) const {
    int n = 0;
    for (const Request& r : requests_) {
        // Compares the recorded path including its query, unlike dispatch, so a request for
        // "/a?x=1" is not counted under "/a".
        if (r.method == method && r.path == path)
            ++n;
    }
    return n;
}

void CloudStandIn::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The server's own certificate has to come first in the chain, followed by its issuers.
    QList<QSslCertificate> localChain{identity_.certificate};
    localChain.append(chain_);
    tls.setLocalCertificateChain(localChain);
    tls.setPrivateKey(identity_.key);
    // Clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(tls);

    // Holds the bytes received so far on this connection; the disconnected handler frees it.
    auto* buffer = new QByteArray;
    // Shared by two handlers so that an error after a completed handshake is not counted as a
    // failed one.
    auto encrypted = std::make_shared<bool>(false);
    QObject::connect(socket, &QSslSocket::encrypted, this, [this, encrypted] {
        *encrypted = true;
        ++handshakes_;
    });
    QObject::connect(socket, &QSslSocket::errorOccurred, this, [this, encrypted, socket](QAbstractSocket::SocketError) {
        // One socket can report several errors, and the property keeps a failed handshake from
        // being counted twice.
        if (!*encrypted && !socket->property("counted").toBool()) {
            socket->setProperty("counted", true);
            ++failedHandshakes_;
        }
    });
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] { serve(socket, buffer); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    // Comes last, since the certificate, key and handlers must be in place before the handshake
    // begins.
    socket->startServerEncryption();
}

void CloudStandIn::serve(QSslSocket* socket, QByteArray* buffer) {
    // A request may arrive in pieces. Until the headers and the announced body are complete, serve
    // returns and the next readyRead starts the parse again from the buffer.
    buffer->append(socket->readAll());
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // Without this header, or with a value that is not a number, the length is 0 and the
        // request has no body.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // Decided from the header alone, so an oversized body is refused without waiting for it. The 4
    // below is the length of the blank line that ends the headers.
    const bool tooLarge = length < 0 || length > maxBodyBytes;
    if (!tooLarge && buffer->size() < headerEnd + 4 + length)
        return;
    if (!tooLarge)
        request.body = buffer->mid(headerEnd + 4, length);
    buffer->clear();
    // The copy is taken before dispatch, so logged requests have no route parameters, and an
    // oversized one is logged without its body.
    if (recording_)
        requests_.append(request);

    const Response response = tooLarge ? Response::empty(413) : dispatch(request);
    // A delayed or held answer can run after the client has gone; the guarded pointer is then null
    // and nothing is sent.
    QPointer<QSslSocket> target(socket);
    auto answer = [this, target, response] {
        if (!target)
            return;
        if (response.drop) {
            target->abort();
            return;
        }
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += response.body;
        target->write(out);
        // Closes only after the pending bytes are written, whereas abort above discards the
        // connection at once.
        target->disconnectFromHost();
        ++answered_;
    };
    // kHeld is negative, so it needs its own test before the delay. The timer is bound to the
    // socket and does not fire once that is destroyed.
    if (response.delayMs == Response::kHeld)
        held_.push_back(answer);
    else if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, answer);
    else
        answer();
}

void CloudStandIn::releaseHeld() {
    std::vector<std::function<void()>> waiting;
    // Swapped out first, so an answer held while these run waits for the next release and does not
    // disturb the loop.
    waiting.swap(held_);
    for (const auto& answer : waiting)
        answer();
}

}  // namespace lockmere::standin

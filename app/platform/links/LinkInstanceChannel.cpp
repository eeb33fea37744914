#include "app/platform/links/LinkInstanceChannel.h"

#include "app/platform/links/IncomingLink.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace lockmere {

namespace {

// What a second start without a link sends; no link has this form.
constexpr char kShowLine[] = "show";

}  // namespace

QString LinkInstanceChannel::socketPathFor(const QString& vaultFolder) {
    // A socket path has room for about 100 bytes: the folder goes in as a short digest.
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(vaultFolder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("/links-") + QString::fromLatin1(digest);
    // The runtime folder is the user's own (0700); the temporary folder is shared, so the
    // private folder sits directly in it, where nobody else can rename or replace it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/lockmere") + name;
    return QDir::tempPath() + QStringLiteral("/lockmere-%1").arg(::getuid()) + name;
}

LinkInstanceChannel::LinkInstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {}

LinkInstanceChannel::~LinkInstanceChannel() = default;

bool LinkInstanceChannel::preparePrivateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    // Only the folder itself is made (owner-only); its parent must exist already.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Someone else could have made it earlier with wider rights: tighten, and insist on it.
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return ::lstat(native.constData(), &info) == 0 && (info.st_mode & 0077) == 0;
}

bool LinkInstanceChannel::listen() {
    if (server_ && server_->isListening())
        return true;
    if (!preparePrivateFolder(QFileInfo(path_).path())) {
        qWarning().noquote() << "[DeepLinks] link folder is not private to this user; links from other starts are off";
        return false;
    }
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->setMaxPendingConnections(4);
        connect(server_, &QLocalServer::newConnection, this, &LinkInstanceChannel::accept);
    }
    // Someone answers: another instance runs, and its socket stays as it is.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    // Nobody, or a socket file left behind by an instance that ended.
    QLocalServer::removeServer(path_);
    return server_->listen(path_);
}

bool LinkInstanceChannel::isListening() const { return server_ && server_->isListening(); }

void LinkInstanceChannel::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(connectionTimeLimitMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LinkInstanceChannel::read(QLocalSocket* socket) {
    QByteArray line = socket->property("line").toByteArray() + socket->read(maxLinkBytes + 2);
    const qsizetype end = line.indexOf('\n');
    if (end < 0) {
        if (line.size() > maxLinkBytes)
            socket->abort();
        else
            socket->setProperty("line", line);
        return;
    }
    socket->setProperty("line", QByteArray());
    if (QByteArrayView(line).first(end) == kShowLine) {
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        emit showRequested();
        return;
    }
    const std::optional<QUrl> link = acceptIncomingLink(QByteArrayView(line).first(end));
    socket->write(link ? "ok\n" : "no\n");
    socket->flush();
    socket->disconnectFromServer();
    if (link)
        emit linkReceived(*link);
    else
        qDebug().noquote() << "[DeepLinks] refused a link from another start";
}

bool LinkInstanceChannel::forward(const QString& socketPath, const QUrl& link, int timeoutMs) {
    const QByteArray text = link.toEncoded();
    if (!acceptIncomingLink(text))
        return false;
    return send(socketPath, text, timeoutMs);
}

bool LinkInstanceChannel::askToShow(const QString& socketPath, int timeoutMs) {
    return send(socketPath, QByteArray(kShowLine), timeoutMs);
}

bool LinkInstanceChannel::send(const QString& socketPath, const QByteArray& line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running instance may hold the vault folder a moment before it listens.
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, deadline.remainingTime())));
        if (deadline.hasExpired())
            return false;
    }
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
}

}  // namespace lockmere

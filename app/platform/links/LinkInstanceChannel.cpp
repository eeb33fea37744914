#include "app/platform/links/LinkInstanceChannel.h"

#include "app/platform/links/IncomingLink.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace lockmere {

QString LinkInstanceChannel::defaultSocketPath() {
    // The runtime folder is the user's own (0700); the temporary folder is shared, so the
    // private folder sits directly in it, where nobody else can rename or replace it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/lockmere/links");
    return QDir::tempPath() + QStringLiteral("/lockmere-%1/links").arg(::getuid());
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
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(text + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
}

}  // namespace lockmere

/*
 * Writes the port, session token, process id and start time to a file in the given folder,
 * creating the folder if needed. The JSON is built in memory first, then written through a
 * descriptor whose mode is set before any content goes in. The buffers that carry the token are
 * wiped along the way.
 */
#include "app/integration/bridge/BridgeInfoFile.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/Json.h"
#include "app/integration/bridge/SessionToken.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lockmere {

namespace {

// Reads errno when called, so the failed call's value must still be in place.
std::runtime_error failure(const char* what, const QString& path) {
    return std::runtime_error(std::string(what) + " " + path.toStdString() + ": " + std::strerror(errno));
}

}  // namespace

QString bridgeInfoPath(const QString& folder) { return folder + QStringLiteral("/.bridge_info"); }

void writeBridgeInfo(const QString& folder, quint16 port, const SessionToken& token) {
    if (!QDir(folder).exists()) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // The mode 0700 applies to this last folder, not to parents made by mkpath. EEXIST covers
        // a folder that appeared since the check.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            throw failure("mkdir", folder);
    }
    Json info = Json::object();
    info["port"] = port;
    QString tokenText = token.text();
    info["token"] = json::toStd(tokenText);
    wipe(tokenText);
    info["pid"] = QCoreApplication::applicationPid();
    info["started"] = json::toStd(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    std::string content = json::dump(info);
    // The dump must come first, since it needs the token that is overwritten here.
    wipe(info["token"].get_ref<std::string&>());

    const QString path = bridgeInfoPath(folder);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        wipe(content);
        throw failure("open", path);
    }
    // A file left by an older version may be wider; it holds the token from now on.
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    // close may change errno, so the value is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    wipe(content);
    if (!ok) {
        errno = savedErrno;
        throw failure("write", path);
    }
}

}  // namespace lockmere

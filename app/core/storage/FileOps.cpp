#include "app/core/storage/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lockmere {

namespace {

bool gNoHardLinksForTesting = false;

[[noreturn]] void throwIo(const char* operation, const QString& path, int error) {
    throw std::runtime_error(QStringLiteral("%1 '%2': %3")
                                 .arg(QLatin1String(operation), path, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes on scope exit unless released.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void writeAll(int fd, const QByteArray& content, const QString& path) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwIo("Cannot write", path, errno);
        }
        data += written;
        left -= written;
    }
}

// Writes a new file at `path` (which must not exist) and flushes it to the disk.
void writeNewFile(const QString& path, const QByteArray& content) {
    // Only the owner may read what we write: vault files, the registry and plaintext exports.
    Fd fd(::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        throwIo("Cannot create", path, errno);
    if (::fchmod(fd.get(), 0600) != 0)
        throwIo("Cannot protect", path, errno);
    writeAll(fd.get(), content, path);
    if (::fsync(fd.get()) != 0)
        throwIo("Cannot flush", path, errno);
    if (::close(fd.release()) != 0)
        throwIo("Cannot close", path, errno);
}

// Removes whatever non-folder entry is at `path` (file or link) so that a new file can be
// created there; a folder stays and makes the following create fail.
void clearEntry(const QString& path) {
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
        throwIo("Cannot remove", path, errno);
}

// Makes a completed rename durable; a folder that cannot be flushed is not an error.
void syncFolderOf(const QString& path) {
    const QByteArray folder = native(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void writeFileReplacing(const QString& path, const QByteArray& content) {
    const QString tmp = path + QStringLiteral(".tmp");
    clearEntry(tmp);
    try {
        writeNewFile(tmp, content);
    } catch (...) {
        struct stat st {};
        if (::lstat(native(tmp).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(native(tmp).constData());
        throw;
    }
    if (::rename(native(tmp).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(tmp).constData());
        throwIo("Cannot rename to", path, error);
    }
    syncFolderOf(path);
}

void setNoHardLinksForTesting(bool noHardLinks) { gNoHardLinksForTesting = noHardLinks; }

void copyFileReplacing(const QString& from, const QString& to) {
    const QByteArray content = readFileBytes(from);
    clearEntry(to);
    writeNewFile(to, content);
}

void snapshotFileReplacing(const QString& from, const QString& to) {
    const QString tmp = to + QStringLiteral(".tmp");
    clearEntry(tmp);
    // A second name for the current file costs no copy; the next save renames a new file over
    // `from`, so the snapshot keeps the old content. File systems without hard links get a copy.
    if (gNoHardLinksForTesting || ::link(native(from).constData(), native(tmp).constData()) != 0) {
        if (!gNoHardLinksForTesting && errno == ENOENT)
            throwIo("Cannot link", from, errno);
        try {
            writeNewFile(tmp, readFileBytes(from));
        } catch (...) {
            // A half-written copy must not stay behind (it would be found only at the next start).
            ::unlink(native(tmp).constData());
            throw;
        }
    } else {
        ::chmod(native(tmp).constData(), 0600);
    }
    if (::rename(native(tmp).constData(), native(to).constData()) != 0) {
        const int error = errno;
        ::unlink(native(tmp).constData());
        throwIo("Cannot rename to", to, error);
    }
    syncFolderOf(to);
}

QByteArray readFileBytes(const QString& path, qint64 maxBytes) {
    Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throwIo("Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwIo("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        throwIo("Cannot read", path, EISDIR);
    if (maxBytes >= 0 && st.st_size > maxBytes)
        throwIo("Cannot read", path, EFBIG);
    QByteArray content;
    // Read whole into one buffer of the file's size (a vault file is megabytes).
    content.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIo("Cannot read", path, errno);
        }
        if (n == 0)
            break;
        if (maxBytes >= 0 && content.size() + n > maxBytes)
            throwIo("Cannot read", path, EFBIG);
        content.append(buffer, n);
    }
    return content;
}

bool regularFileExists(const QString& path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void removeFileIfExists(const QString& path) {
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        throwIo("Cannot delete", path, errno);
}

void renameReplacing(const QString& from, const QString& to) {
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throwIo("Cannot rename to", to, errno);
}

void ensureFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throwIo("Cannot create folder", folder, errno ? errno : EIO);
}

void ensurePrivateFolder(const QString& folder) {
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        ensureFolder(parent);
    if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST)
        throwIo("Cannot create folder", folder, errno);
    struct stat st {};
    if (::stat(native(folder).constData(), &st) != 0)
        throwIo("Cannot create folder", folder, errno);
    if (!S_ISDIR(st.st_mode))
        throwIo("Cannot create folder", folder, ENOTDIR);
    // Folders left open by earlier versions are narrowed; one that is not ours stays as it is.
    if ((st.st_mode & 0077) != 0 && st.st_uid == ::getuid())
        ::chmod(native(folder).constData(), st.st_mode & 0700);
}

void narrowToOwner(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0)
        ::chmod(native(path).constData(), 0600);
}

}  // namespace lockmere

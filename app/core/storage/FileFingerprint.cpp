#include "app/core/storage/FileFingerprint.h"

#include "app/core/storage/FileOps.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace lockmere {

namespace {

// Far above any vault file the reader opens; a larger file is not read into memory.
constexpr qint64 kMaxFingerprintBytes = 512LL * 1024 * 1024;

struct StatOf {
    qint64 size;
    qint64 modifiedNs;
    quint64 inode;
};

std::optional<StatOf> statOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return StatOf{static_cast<qint64>(info.st_size),
                  static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                  static_cast<quint64>(info.st_ino)};
}

}  // namespace

std::optional<FileFingerprint> FileFingerprint::of(const QString& path) {
    const std::optional<StatOf> stat = statOf(path);
    if (!stat)
        return std::nullopt;
    const QByteArray content = readFileBytes(path, kMaxFingerprintBytes);
    return FileFingerprint{stat->size, stat->modifiedNs, stat->inode,
                           QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

bool FileFingerprint::matches(const QString& path) const {
    const std::optional<StatOf> stat = statOf(path);
    if (!stat || stat->size != size)
        return false;
    if (stat->modifiedNs == modifiedNs && stat->inode == inode)
        return true;
    return QCryptographicHash::hash(readFileBytes(path, kMaxFingerprintBytes), QCryptographicHash::Sha256) == sha256;
}

}  // namespace lockmere

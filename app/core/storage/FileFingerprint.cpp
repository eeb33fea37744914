#include "app/core/storage/FileFingerprint.h"

#include "app/core/storage/FileOps.h"

#include <QFile>

#include <openssl/evp.h>

#include <sys/stat.h>

#include <stdexcept>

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

// OpenSSL's SHA-256 uses the processor's hash instructions: several times faster than the
// toolkit's own, which every unlock and save of a large vault would otherwise wait for.
QByteArray sha256Of(const QByteArray& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(content.constData(), static_cast<size_t>(content.size()), digest, &length, EVP_sha256(), nullptr) !=
        1)
        throw std::runtime_error("SHA-256 failed");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

}  // namespace

std::optional<FileFingerprint> FileFingerprint::of(const QString& path) {
    const std::optional<StatOf> stat = statOf(path);
    if (!stat)
        return std::nullopt;
    const QByteArray content = readFileBytes(path, kMaxFingerprintBytes);
    return FileFingerprint{stat->size, stat->modifiedNs, stat->inode, sha256Of(content)};
}

bool FileFingerprint::matches(const QString& path) const {
    const std::optional<StatOf> stat = statOf(path);
    if (!stat || stat->size != size)
        return false;
    if (stat->modifiedNs == modifiedNs && stat->inode == inode)
        return true;
    return sha256Of(readFileBytes(path, kMaxFingerprintBytes)) == sha256;
}

}  // namespace lockmere

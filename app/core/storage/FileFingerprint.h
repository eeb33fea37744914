#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lockmere {

// What tells one version of a file from another: size, modification time, inode and the SHA-256
// of the content. A file whose size, time and inode are unchanged counts as unchanged without
// reading it; otherwise the content decides (a file only touched, or copied back unchanged, is
// still the same).
struct FileFingerprint {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    QByteArray sha256;

    // None when there is no regular file at `path`; std::runtime_error when it cannot be read.
    static std::optional<FileFingerprint> of(const QString& path);

    // Whether the file at `path` is still this version (false when it is gone).
    bool matches(const QString& path) const;
};

}  // namespace lockmere

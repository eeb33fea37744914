#pragma once

#include <QByteArray>
#include <QString>

namespace lockmere {

// Plain file operations for the vault folder, on POSIX calls so that a replacing rename really
// replaces and a write really reaches the disk. Failures raise std::runtime_error with a text
// naming the operation, the path and the system's reason.

// Writes `content` to `<path>.tmp`, flushes it to the disk and renames it over `path`. A
// leftover `<path>.tmp` file is replaced. On failure `path` is untouched (the old file or none)
// and the temporary file is removed.
void writeFileReplacing(const QString& path, const QByteArray& content);

// Writes a copy of `from` to `to`, replacing `to`, flushed to the disk.
void copyFileReplacing(const QString& from, const QString& to);

// Makes `to` a snapshot of `from` atomically: a hard link (or, where the file system has none, a
// copy) under `<to>.tmp` renamed over `to`. `to` is always either the old or the new snapshot;
// on failure no `<to>.tmp` is left.
void snapshotFileReplacing(const QString& from, const QString& to);

// Test hook: snapshots take the copy path of file systems without hard links.
void setNoHardLinksForTesting(bool noHardLinks);

// The whole content of a regular file. With `maxBytes` >= 0 a longer file fails (EFBIG) before
// it is read.
QByteArray readFileBytes(const QString& path, qint64 maxBytes = -1);

// True when `path` exists and is a regular file (or a link to one).
bool regularFileExists(const QString& path);

// Removes a file; a missing file is not an error.
void removeFileIfExists(const QString& path);

// Renames `from` to `to`, replacing `to`.
void renameReplacing(const QString& from, const QString& to);

// Creates a folder with any missing parents.
void ensureFolder(const QString& folder);

// As ensureFolder, and the folder itself is only the owner's (0700; an existing one is narrowed).
void ensurePrivateFolder(const QString& folder);

// Takes group and other rights off an existing regular file (0600); anything else is left.
void narrowToOwner(const QString& path);

}  // namespace lockmere

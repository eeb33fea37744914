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

// The whole content of a regular file.
QByteArray readFileBytes(const QString& path);

// True when `path` exists and is a regular file (or a link to one).
bool regularFileExists(const QString& path);

// Removes a file; a missing file is not an error.
void removeFileIfExists(const QString& path);

// Renames `from` to `to`, replacing `to`.
void renameReplacing(const QString& from, const QString& to);

// Creates a folder with any missing parents.
void ensureFolder(const QString& folder);

}  // namespace lockmere

#pragma once

#include <QString>
#include <QStringList>

namespace lockmere {

// Temporary files of ours that may hold plaintext outside the vault folder (a CSV export before
// its rename) are noted in a small list in the vault folder while they exist; a process that
// dies in between leaves the note, and the next start removes the file.

// The list's name in the vault folder.
inline constexpr char kTemporaryFilesListName[] = "temporary-files.txt";

// Notes `path` before it is written; throws std::runtime_error when the note cannot be written
// (the plaintext must then not be written either).
void noteTemporaryFile(const QString& path);
// Drops the note once the file was renamed or removed; never throws.
void forgetTemporaryFile(const QString& path);

// At start: removes every noted file that still exists and the leftovers of our own atomic
// writes in the vault folder (`*.tmp`). Returns the paths removed; never throws.
QStringList removeLeftoverTemporaryFiles();

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultFile.h"

#include <QString>

#include <optional>

namespace lockmere {

// Reading and writing vault files. Every write is crash-safe: the new content goes to
// `<path>.tmp`, is flushed to the disk and renamed over the file, so the file is always either
// the old or the new version. The calls are plain file I/O on the calling (event-loop) thread
// and never wait for anything else, so they are ordinary functions rather than coroutines.

// Makes the existing file the new `<path>.backup` (atomically), then writes the envelope. LocalStorageException
// "Fehler beim Speichern der Tresor-Datei: " + the error's text; an envelope larger than the reader
// takes (kMaxVaultFileBytes) is refused that way before anything is touched.
void writeVaultFile(const QString& path, const VaultFile& file);

// Writes an envelope text as it is, without the backup step; same failure.
void writeVaultFileNoBackup(const QString& path, const QString& json);

// None when there is no file. LocalStorageException "Tresor-Datei ist leer: " + path,
// "Tresor-Datei ist beschädigt (ungültiges Format): " + the error's text (not JSON, malformed
// UTF-8), or "Fehler beim Lesen der Tresor-Datei: " + the error's text (anything else).
std::optional<VaultFile> readVaultFile(const QString& path);

// Deletes the file and its `.backup`. Only a vault file name (`<id>.lockmere`) is accepted:
// LocalStorageException "Ungültige Tresor-ID." otherwise; "Fehler beim Löschen der Tresor-Datei: "
// + the error's text when a deletion fails.
void deleteVaultFiles(const QString& path);

bool vaultFileExists(const QString& path);

// After the key slots changed (a new master password): the `.backup` becomes the file as it is
// now, so that no file on disk keeps the old slot. A backup that cannot be replaced is removed.
void replaceBackupWithCurrent(const QString& path);

// The largest envelope read: far above any real vault, small enough that a hostile file cannot
// take the machine's memory. The writer refuses anything larger, so that every file written opens.
inline constexpr qint64 kMaxVaultFileBytes = 256LL * 1024 * 1024;

// Test hook: the limit above as the reader and the writer apply it (0 restores it).
void setVaultFileLimitForTesting(qint64 bytes);

}  // namespace lockmere

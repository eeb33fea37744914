#pragma once

#include <QString>

#include <qcorotask.h>

namespace lockmere {

// A vault file name in the vault folder: 1 to 255 characters, no "/" or "\", no control
// character, not "." or "..", no "..", no ":" as second character, ending in ".lockmere"
// (any capitals).
bool isValidVaultFileName(const QString& name);

// `<vault folder>/<name>` of a valid name; LocalStorageException
// "Ungueltiger Vault-Dateiname: \"<name>\"" otherwise.
QString _resolveVaultFilePath(const QString& name);

// The backup "lockmere-multi-export" (version 1) of every registered vault: each record's id,
// name, user id and its still encrypted envelope as JSON text, in registry order, as compact
// JSON. No vault needs to be unlocked. VaultServiceException "Tresor-Datei fuer \"<name>\"
// nicht gefunden. Export abgebrochen." when a record has no file; LocalStorageException for an
// invalid or unreadable file.
QCoro::Task<QString> buildMultiVaultExport();

}  // namespace lockmere

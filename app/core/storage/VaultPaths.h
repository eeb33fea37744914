#pragma once

#include <QString>

namespace lockmere {

struct VaultRecord;

// Where the vaults live: the folder `Lockmere` in the user's Documents folder, holding
// `<id>.lockmere` per vault (with `.tmp` while written and `.backup` of the previous version)
// and the registry `vaults.json`.

inline constexpr char kDefaultVaultId[] = "default";
inline constexpr char kVaultFileSuffix[] = ".lockmere";
inline constexpr char kTmpSuffix[] = ".tmp";
inline constexpr char kBackupSuffix[] = ".backup";
inline constexpr char kRegistryFileName[] = "vaults.json";

// The vault folder (the current environment's `vaultFolder`, else the Documents folder's),
// created with any missing parents when it does not exist.
QString vaultBaseDirectory();

// Vault ids name files, and they also arrive from synced registries: only "default" and
// base-36 times (1 to 13 characters 0-9, a-z) are ids.
bool isValidVaultId(const QString& id);

// `<folder>/<id>.lockmere`; LocalStorageException "Ungültige Tresor-ID." for anything that is
// not an id.
QString vaultFilePath(const QString& id);
QString defaultVaultFilePath();
// `<id>.lockmere` of a record; refuses an invalid id like vaultFilePath.
QString vaultFileName(const VaultRecord& record);
// `<folder>/vaults.json`.
QString registryFilePath(const QString& folder);

// The id whose file `path` is (`<id>.lockmere` with a valid id), or an empty text.
QString vaultIdOfPath(const QString& path);

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// What one import may add. A small file can expand (a compressed KDBX, a CSV with huge cells)
// into a vault that takes gigabytes and makes every later unlock slow; such an import is refused
// as a whole with a message instead.
inline constexpr qsizetype kMaxImportEntries = 100'000;
inline constexpr qsizetype kMaxImportFieldCharacters = 1'000'000;         // one text (notes, a field)
inline constexpr qsizetype kMaxImportTotalCharacters = 32 * 1024 * 1024;  // all texts together
// Custom fields of one entry, and of the whole vault once the import is in: every field costs
// time at each unlock (two million took seconds).
inline constexpr qsizetype kMaxImportCustomFieldsPerEntry = 1'000;
inline constexpr qsizetype kMaxVaultCustomFields = 500'000;
// The vault's contents (JSON text) after the import: a quarter of what the reader takes, so
// that later edits still fit and the vault opens in a moment.
inline constexpr qint64 kMaxVaultBytesAfterImport = 64LL * 1024 * 1024;

// The limits above as one value; tests pass lower ones.
struct ImportLimits {
    qsizetype entries = kMaxImportEntries;
    qsizetype fieldCharacters = kMaxImportFieldCharacters;
    qsizetype totalCharacters = kMaxImportTotalCharacters;
    qsizetype customFieldsPerEntry = kMaxImportCustomFieldsPerEntry;
    qsizetype vaultCustomFields = kMaxVaultCustomFields;
    qint64 vaultBytes = kMaxVaultBytesAfterImport;
};

// What the vault holds before the import, as far as the limits count it.
struct VaultBeforeImport {
    qsizetype customFields = 0;
    qint64 bytes = 0;  // its contents' JSON text
};

// "Import zu groß: <reason> Es wurde nichts importiert."
QString importTooLargeText(const QString& reason);

// None when `entries` keep the limits; otherwise the German message that names the limit.
std::optional<QString> importLimitProblem(const QList<VaultEntry>& entries, const ImportLimits& limits = {},
                                          const VaultBeforeImport& vault = {});

}  // namespace lockmere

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

// None when `entries` keep the limits; otherwise the German message that names the limit.
std::optional<QString> importLimitProblem(const QList<VaultEntry>& entries);

}  // namespace lockmere

#pragma once

#include "app/core/model/EnumNames.h"
#include "app/integration/import/CsvDialect.h"

#include <QStringList>

#include <optional>

namespace lockmere {

// The source the user picks on the import screen: six CSV exports, a KeePass database and a
// vault file of this program.
enum class ImportFormat { bitwarden, keepass, onePassword, googlePasswords, lastPass, protonPass, kdbx, vaultFile };

template <>
struct EnumNames<ImportFormat> {
    static constexpr std::string_view type = "ImportFormat";
    static constexpr std::array<std::string_view, 8> values{"bitwarden", "keepass",    "onePassword", "googlePasswords",
                                                            "lastPass",  "protonPass", "kdbx",        "vaultFile"};
};

inline constexpr std::array<ImportFormat, 8> kAllImportFormats{
    ImportFormat::bitwarden, ImportFormat::keepass,    ImportFormat::onePassword, ImportFormat::googlePasswords,
    ImportFormat::lastPass,  ImportFormat::protonPass, ImportFormat::kdbx,        ImportFormat::vaultFile};

// The CSV layout of a CSV source; none for `kdbx` and `vaultFile`.
std::optional<CsvDialect> csvDialectOf(ImportFormat format);

// File name extensions (without the dot) the open-file dialog offers for a source.
QStringList importFileExtensions(ImportFormat format);

}  // namespace lockmere

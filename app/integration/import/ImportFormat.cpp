/*
 * Maps the source the user picked to the CSV layout its rows are parsed with and to the file name
 * extensions offered for it.
 */
#include "app/integration/import/ImportFormat.h"

namespace lockmere {

std::optional<CsvDialect> csvDialectOf(ImportFormat format) {
    switch (format) {
        case ImportFormat::bitwarden:
            return CsvDialect::bitwarden;
        case ImportFormat::keepass:
            return CsvDialect::keepass;
        case ImportFormat::onePassword:
            return CsvDialect::onePassword;
        case ImportFormat::googlePasswords:
            return CsvDialect::googlePasswords;
        case ImportFormat::lastPass:
            return CsvDialect::lastPass;
        case ImportFormat::protonPass:
            return CsvDialect::protonPass;
        // These two are listed instead of using a default, so that a compiler can warn when a new
        // format is not handled here.
        case ImportFormat::kdbx:
        case ImportFormat::vaultFile:
            break;
    }
    return std::nullopt;
}

QStringList importFileExtensions(ImportFormat format) {
    switch (format) {
        case ImportFormat::vaultFile:
            return {QStringLiteral("vault"), QStringLiteral("lockmere")};
        case ImportFormat::kdbx:
            return {QStringLiteral("kdbx")};
        // Any format not named above is taken for a CSV source, including one added later.
        default:
            return {QStringLiteral("csv")};
    }
}

}  // namespace lockmere

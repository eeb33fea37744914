#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The import, export and update steps that can fail in front of the user.
enum class IntegrationAction {
    importRun,        // an import that failed outside the steps below
    importReadText,   // reading a CSV file as text
    importParseCsv,   // turning CSV rows into entries
    importReadFile,   // reading a KDBX file
    importKdbx,       // opening a KDBX file with its password
    importVaultFile,  // opening an exported vault file with its password
    importPickFile,   // choosing the file to import
    exportEncrypted,  // the encrypted export of the vault
    exportCsv,        // the CSV export
    exportAllVaults,  // the export of all vaults
    updateDownload,   // downloading an update
    updateInstall,    // starting the update's installer
};

// The German text the import screen, the export and the update dialog show when `action` failed
// with `error`, chosen by the error's type: the importers' own failures (CSV, KDBX, the vault
// service's refusal, a key derivation the file asks for) keep their text inside the step's
// wording; anything else gets the step's general text.
QString integrationFailureText(IntegrationAction action, const std::exception& error);

}  // namespace lockmere

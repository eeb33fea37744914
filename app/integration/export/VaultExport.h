#pragma once

#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace lockmere {

class IntegrationVault;

// The dialogs the export operations show, replaceable in tests.
struct ExportDialogs {
    // The save-file dialog with a title and a suggested file name (no type filter); the chosen
    // path, or none when cancelled. May throw when the dialog cannot be shown.
    using SavePicker =
        std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString suggestedName)>;
    // A yes/no question; true only for the affirmative button.
    using Question = std::function<QCoro::Task<bool>(QWidget* parent)>;

    SavePicker pickSavePath;
    // "Sicherheitswarnung" before any plain-text export.
    Question confirmPlaintextExport;
    // "2FA-Seeds exportieren?" for `totpCount` entries with a seed: whether to include them, or
    // none when the export was cancelled there ("Abbrechen").
    std::function<QCoro::Task<std::optional<bool>>(QWidget* parent, int totpCount)> includeTotpSeeds;

    // The platform's save dialog and the program's own dialogs.
    static ExportDialogs standard();
};

// The platform's save-file dialog.
QCoro::Task<std::optional<QString>> saveFileDialog(QWidget* parent, QString title, QString suggestedName);

// The three exports; each reports its outcome in a snackbar of `screen`'s window and never
// changes a vault. Files are replaced atomically (written beside the target, then renamed), so
// a failed write leaves any earlier file at the chosen path whole.
//
// The current vault's encrypted envelope, as it is, to a path chosen as "lockmere_backup.vault".
QCoro::Task<void> _exportEncryptedBackup(QWidget* screen, IntegrationVault* vault, ExportDialogs dialogs);
// The current vault's entries as Bitwarden CSV, after the plain-text warning and (when any
// entry has one) the question about OTP seeds; ".csv" is appended when missing.
QCoro::Task<void> _exportCsv(QWidget* screen, IntegrationVault* vault, ExportDialogs dialogs);
// The multi-vault backup of every registered vault; ".json" is appended when missing.
QCoro::Task<void> _exportAllVaults(QWidget* screen, IntegrationVault* vault, ExportDialogs dialogs);

// "lockmere_all_vaults_<yyyy-MM-dd>.json" of today's local date.
QString multiVaultExportFileName();

}  // namespace lockmere

/*
 * Runs the three exports from the user's first question to the written file: the encrypted vault,
 * the plain-text CSV and the bundle of all vaults. Each flow takes the snackbar host first,
 * gathers its content, asks for a path through the replaceable `ExportDialogs`, writes through
 * `writeExport` and reports the result. A cancelled dialog ends a flow silently before anything is
 * written. Exceptions from the path dialog or the write are logged and shown as a message instead
 * of reaching the caller.
 */
#include "app/integration/export/VaultExport.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/TemporaryFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/vault/ports/IntegrationVault.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/integration/IntegrationLog.h"
#include "app/integration/export/BitwardenCsv.h"
#include "app/integration/export/MultiVaultExport.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/FileDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QDate>
#include <QDebug>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kMessageMs = 4000;
constexpr int kCsvWarningMs = 8000;
constexpr char16_t kWarningGlyph = 0xe002;
constexpr char16_t kShieldGlyph = 0xe9e0;

const SnackbarOptions kErrorStyle{brand::danger, {}, {}};

// The window's snackbar host, taken before any dialog so a message still reaches the window
// when the screen that started the export has closed meanwhile.
QPointer<SnackbarHost> snackbarsOf(QWidget* screen) {
    // Without a screen the host is null, which `report` accepts.
    return screen ? QPointer<SnackbarHost>(SnackbarHost::of(screen)) : QPointer<SnackbarHost>();
}

// The message is dropped when the window has gone, so callers need no check of their own after a
// wait.
void report(const QPointer<SnackbarHost>& host, const QString& text, int durationMs, SnackbarOptions options = {}) {
    if (host)
        host->showMessage(text, durationMs, std::move(options));
}

// Only the path is lowered for the comparison, so `suffix` must be given in lower case. With
// ".csv", "Liste.CSV" stays as it is, "liste" becomes "liste.csv" and "liste.txt" becomes
// "liste.txt.csv".
QString withSuffix(const QString& path, const QString& suffix) {
    return path.toLower().endsWith(suffix) ? path : path + suffix;
}

// Replaces the file at `path` through `<path>.tmp` and a rename: an interrupted write never
// leaves a truncated export (or a half-overwritten earlier one) behind.
// The temporary file is noted first, so that a start after a crash in between removes it.
void writeExport(const QString& path, const QString& text) {
    // This must be the same name that the write uses for its temporary file, or the note would
    // point to the wrong file.
    const QString tmp = path + QLatin1String(kTmpSuffix);
    noteTemporaryFile(tmp);
    QByteArray utf8 = text.toUtf8();
    try {
        writeFileReplacing(path, utf8);
    } catch (...) {
        // The failure path does the same two steps as the success path, then rethrows the original
        // exception so that the calling flow can log and show it. The note is dropped only after
        // the write has ended; dropping it earlier would lose track of the file if the process
        // died in between.
        wipe(utf8);
        forgetTemporaryFile(tmp);
        throw;
    }
    wipe(utf8);
    forgetTemporaryFile(tmp);
}

constexpr int kCancelled = 2;  // the dialog's "Abbrechen", apart from its "no"

// The answer of a warning dialog: true for `yes`, false for `no` and any other way of closing,
// none for "Abbrechen" where `withCancel` adds it.
QCoro::Task<std::optional<bool>> ask(QWidget* parent, char16_t glyph, const QString& title, const QString& text,
                                     const QString& no, const QString& yes, bool withCancel = false) {
    // The dialog belongs to `parent` and can be destroyed with it during the wait, hence the
    // QPointer and the check before deleteLater().
    QPointer<AppDialog> dialog(new AppDialog(parent, title));
    auto* symbol = new QLabel(dialog);
    symbol->setPixmap(glyphIcon(glyph, ThemeColors::of(parent).warning).pixmap(40, 40));
    symbol->setAlignment(Qt::AlignCenter);
    dialog->bodyLayout()->addWidget(symbol);
    dialog->setMessage(text);
    if (withCancel)
        dialog->addAction(QStringLiteral("Abbrechen"), kCancelled);
    dialog->addAction(no, QDialog::Rejected);
    dialog->addAction(yes, QDialog::Accepted, AppDialog::ActionStyle::destructiveText);
    // A QCoro task starts running at once, so the text parameters have all been read by now, while
    // the caller's temporaries still exist. They are references and must not be used after the
    // co_await below, when those temporaries may be gone.
    QCoro::Task<int> opening = openDialog(dialog);
    const int result = co_await std::move(opening);
    if (dialog)
        dialog->deleteLater();
    // kCancelled is 2, while QDialog has 0 for Rejected and 1 for Accepted, so the three answers
    // cannot be mixed up.
    if (result == kCancelled)
        co_return std::nullopt;
    co_return result == QDialog::Accepted;
}

// "Abbrechen" takes the place of the "no" button here and no separate cancel is added, so the
// answer is true or false. Closing the dialog in another way counts as a refusal.
QCoro::Task<bool> confirmPlaintext(QWidget* parent) {
    QCoro::Task<std::optional<bool>> asking =
        ask(parent, kWarningGlyph, QStringLiteral("Sicherheitswarnung"),
            QStringLiteral("Der CSV-Export enthält alle Passwörter, TOTP-Codes und Notizen im KLARTEXT. Jeder, der "
                           "Zugriff auf die Datei hat, kann deine Zugangsdaten lesen.\n\nNur für Migration zu einem "
                           "anderen Passwort-Manager verwenden. Lösche die Datei unwiderruflich nach dem Import (z.B. "
                           "shred, BleachBit oder sichere Papierkorbentleerung)."),
            QStringLiteral("Abbrechen"), QStringLiteral("Trotzdem exportieren"));
    const std::optional<bool> result = co_await std::move(asking);
    co_return result.value_or(false);
}

// Passes all three answers on: true exports the seeds, false goes on without them, and none stops
// the export. The caller must therefore tell false from none.
QCoro::Task<std::optional<bool>> askSeeds(QWidget* parent, int count) {
    QCoro::Task<std::optional<bool>> asking = ask(
        parent, kShieldGlyph, QStringLiteral("2FA-Seeds exportieren?"),
        QString::number(count) +
            QStringLiteral(" Eintrag/Einträge enthalten einen TOTP-Seed (2FA-Code-Generator).\n\nWenn du den Seed mit "
                           "exportierst, kann jeder mit Zugriff auf die CSV-Datei deinen 2-Faktor-Code generieren. "
                           "Damit ist die Zwei-Faktor-Authentifizierung wirkungslos.\n\nEmpfehlung: 2FA-Seeds NICHT "
                           "exportieren und nach Import manuell im neuen Manager neu einrichten."),
        QStringLiteral("Ohne 2FA-Seeds exportieren"), QStringLiteral("2FA-Seeds mitexportieren"), true);
    const std::optional<bool> result = co_await std::move(asking);
    co_return result;
}

}  // namespace

QCoro::Task<std::optional<QString>> saveFileDialog(QWidget* parent, QString title, QString suggestedName) {
    auto* dialog = newFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type the name of a file that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    co_return co_await chooseFile(dialog);
}

// The export flows open their dialogs only through these three members, so a caller can replace
// each of them without changing a flow.
ExportDialogs ExportDialogs::standard() {
    ExportDialogs dialogs;
    dialogs.pickSavePath = &saveFileDialog;
    dialogs.confirmPlaintextExport = &confirmPlaintext;
    dialogs.includeTotpSeeds = &askSeeds;
    return dialogs;
}

// Uses the local date in year-month-day order, so the names sort by day; a second export on the
// same day suggests the same name again.
QString multiVaultExportFileName() {
    return QStringLiteral("lockmere_all_vaults_") + QDate::currentDate().toString(Qt::ISODate) +
           QStringLiteral(".json");
}

QCoro::Task<void> _exportEncryptedBackup(QWidget* screen, IntegrationVault* vaultService, ExportDialogs dialogs) {
    QPointer<QWidget> self(screen);
    VaultRef<IntegrationVault> vault(vaultService);
    const QPointer<SnackbarHost> host = snackbarsOf(screen);
    // The text is taken before the file dialog opens, so the backup holds the vault as it was when
    // the export began, even if it changes or closes during the wait.
    const std::optional<QString> text = vault ? vault->currentVaultFileJson() : std::nullopt;
    if (!text) {
        report(host, QStringLiteral("Kein Tresor zum Exportieren vorhanden"), kMessageMs, kErrorStyle);
        co_return;
    }
    try {
        QCoro::Task<std::optional<QString>> picking =
            dialogs.pickSavePath(self, QStringLiteral("Tresor exportieren"), QStringLiteral("lockmere_backup.vault"));
        const std::optional<QString> path = co_await std::move(picking);
        if (!path)
            co_return;
        writeExport(*path, *text);
        report(host, QStringLiteral("Tresor exportiert nach: ") + *path, kMessageMs);
    } catch (const std::exception& error) {
        logFailure(lcExport(), QStringLiteral("Encrypted export"), error);
        report(host, integrationFailureText(IntegrationAction::exportEncrypted, error), kMessageMs, kErrorStyle);
    }
}

// Asks in a fixed order: the plain-text warning, the seeds if there are some, then the path. Each
// question can end the export, and the file is written only after the last one.
QCoro::Task<void> _exportCsv(QWidget* screen, IntegrationVault* vaultService, ExportDialogs dialogs) {
    QPointer<QWidget> self(screen);
    VaultRef<IntegrationVault> vault(vaultService);
    const QPointer<SnackbarHost> host = snackbarsOf(screen);
    // The tests run from left to right, so `data()` is called only on an existing vault and
    // `entries` read only from existing data. All three cases share one message.
    if (!vault || !vault->data() || vault->data()->entries.isEmpty()) {
        report(host, QStringLiteral("Kein Tresor oder keine Einträge zum Exportieren."), kMessageMs, kErrorStyle);
        co_return;
    }
    // A copy: the vault may change or lock while the dialogs are open.
    const QList<VaultEntry> entries = vault->data()->entries;

    QCoro::Task<bool> warning = dialogs.confirmPlaintextExport(self);
    const bool confirmed = co_await std::move(warning);
    if (!confirmed)
        co_return;
    // Stays false when no entry has OTP settings, and the seed question is then skipped: a count
    // of 0 goes straight to the path, a count of 1 asks.
    bool includeSeeds = false;
    const int totpCount = countTotpEntries(entries);
    if (totpCount > 0) {
        // The screen may have closed during the warning. The seed dialog needs a live parent for
        // its colours, and without an answer the export must not go on.
        if (!self)
            co_return;
        QCoro::Task<std::optional<bool>> seeds = dialogs.includeTotpSeeds(self, totpCount);
        const std::optional<bool> answer = co_await std::move(seeds);
        if (!answer)
            co_return;  // cancelled: nothing is written
        includeSeeds = *answer;
    }
    try {
        // Built only once the seed answer is known, so seeds enter the text only after a yes.
        const QString csv = buildBitwardenCsv(entries, includeSeeds);
        QCoro::Task<std::optional<QString>> picking =
            dialogs.pickSavePath(self, QStringLiteral("CSV exportieren"), QStringLiteral("lockmere_export.csv"));
        const std::optional<QString> chosen = co_await std::move(picking);
        if (!chosen)
            co_return;
        const QString path = withSuffix(*chosen, QStringLiteral(".csv"));
        writeExport(path, csv);
        // A success shown in the error colour and for 8 seconds instead of 4, because the message
        // also tells the user to delete the file after the import.
        report(host, QStringLiteral("CSV exportiert: ") + path + QStringLiteral("\nDatei nach Import sicher löschen!"),
               kCsvWarningMs, kErrorStyle);
    } catch (const std::exception& error) {
        // The error names at most the path; the CSV itself never reaches the log.
        logFailure(lcExport(), QStringLiteral("CSV export"), error);
        report(host, integrationFailureText(IntegrationAction::exportCsv, error), kMessageMs, kErrorStyle);
    }
}

QCoro::Task<void> _exportAllVaults(QWidget* screen, IntegrationVault* vaultService, ExportDialogs dialogs) {
    QPointer<QWidget> self(screen);
    VaultRef<IntegrationVault> vault(vaultService);
    const QPointer<SnackbarHost> host = snackbarsOf(screen);
    try {
        // Reads the vault files through the registry, so unlike the other two flows this one
        // starts without checking for an open vault. Building before the path dialog means that a
        // missing or invalid vault file is reported before the user has chosen a place to save.
        QCoro::Task<QString> building = buildMultiVaultExport();
        const QString text = co_await std::move(building);
        QCoro::Task<std::optional<QString>> picking =
            dialogs.pickSavePath(self, QStringLiteral("Alle Tresore exportieren"), multiVaultExportFileName());
        const std::optional<QString> chosen = co_await std::move(picking);
        if (!chosen)
            co_return;
        // The suffix is added before the write and the message, so both use the final path.
        const QString path = withSuffix(*chosen, QStringLiteral(".json"));
        writeExport(path, text);
        const qsizetype count = vault ? vault->vaultRecords().size() : 0;
        report(host, QString::number(count) + QStringLiteral(" Tresore exportiert nach: ") + path, kMessageMs);
    } catch (const std::exception& error) {
        // Also reached when building fails, in which case no dialog was shown and no file was
        // touched.
        logFailure(lcExport(), QStringLiteral("Multi-vault export"), error);
        report(host, integrationFailureText(IntegrationAction::exportAllVaults, error), kMessageMs, kErrorStyle);
    }
}

}  // namespace lockmere

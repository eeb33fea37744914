/*
 * Runs an import from the chosen file to the entries added to the vault, and keeps the state a
 * screen shows meanwhile. run() checks the file size and hands over to one of three importers, for
 * CSV, KDBX or a vault file; each reads and parses through runImportWork, asks for a password
 * where one is needed, and calls addEntries. A run ends through finish() or succeed(), which clear
 * busy_ and emit stateChanged. The pipeline can disappear while a step is awaited, so the
 * coroutines hold a Self and test it before using it again.
 */
#include "app/integration/import/ImportPipeline.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/Uuid.h"
#include "app/core/model/VaultData.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/vault/ports/IntegrationVault.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/ImportLimitExceeded.h"
#include "app/integration/import/ImportLimits.h"
#include "app/integration/import/ImportWork.h"
#include "app/integration/import/KdbxImport.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSet>
#include <QtConcurrent>

#include <qcorofuture.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace lockmere {

namespace {

// Stands in when no prompt is set: it answers as a user who cancels, so the import ends without a
// message.
QCoro::Task<std::optional<QString>> cancelledPrompt() { co_return std::nullopt; }

QByteArray readAllBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // A failed readAll() still returns the bytes it got; without this test a cut-off file would be
    // parsed as if complete.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// Entry operations find entries by id, so an imported entry must not share its id with an
// entry of the vault (a backup of this very vault) or with another imported entry: such an
// entry gets a fresh id.
void giveCollidingEntriesFreshIds(QList<VaultEntry>& entries, const IntegrationVault* vault) {
    QSet<QString> taken;
    if (vault && vault->data()) {
        for (const VaultEntry& entry : vault->data()->entries)
            taken.insert(entry.id);
    }
    // Each id is recorded as it is passed, so the first of two imported twins keeps its id. With
    // "a" in the vault, the imports a, b, b become fresh, b, fresh.
    for (VaultEntry& entry : entries) {
        if (taken.contains(entry.id))
            entry.id = newUuidV4();
        taken.insert(entry.id);
    }
}

// What the vault holds before an import, as the import limits count it: its custom fields and
// the size of its contents (from its file, whose payload is base64, a third larger).
VaultBeforeImport vaultBeforeImport(const IntegrationVault* vault) {
    VaultBeforeImport before;
    // Without an open vault the import is measured against the limits alone, starting from zero.
    if (!vault || !vault->data())
        return before;
    for (const VaultEntry& entry : vault->data()->entries)
        before.customFields += entry.customFields.size();
    // Base64 writes three bytes as four characters, so a file of 4,000,000 bytes counts as
    // 3,000,000. The file's other parts are counted too, which makes this an estimate. A vault
    // without a path keeps zero.
    if (vault->path())
        before.bytes = std::max<qint64>(0, QFileInfo(*vault->path()).size()) * 3 / 4;
    return before;
}

// The outcome of a worker: the entries, or the text that tells why there are none.
struct ParsedImport {
    QList<VaultEntry> entries;
    // When this is set the entries must not be used; callers test it first.
    std::optional<QString> failure;
};

const QString kNoCsvEntriesText = QStringLiteral(
    "Keine gültigen Einträge in der CSV gefunden. Möglicherweise stimmt das gewählte Quellformat nicht mit der "
    "Datei überein.");

// Reads and parses a CSV file (on a worker): the text is read in pieces up to its limit, the
// rows are mapped as they are read and every entry is counted against the limits at once.
ParsedImport parseCsvFile(const QString& path, CsvDialect dialect, const ImportLimits& limits,
                          const VaultBeforeImport& vault) {
    ParsedImport parsed;
    std::optional<QString> text;
    try {
        text = _readImportText(path, kMaxCsvCharacters);
    } catch (const std::exception& e) {
        // Read and parse failures are reported under different actions, so the two steps have
        // separate try blocks.
        parsed.failure = integrationFailureText(IntegrationAction::importReadText, e);
        return parsed;
    }
    // None means that the reader stopped early because the text must be longer than the limit; it
    // is not a read error.
    if (!text) {
        parsed.failure = integrationFailureText(IntegrationAction::importParseCsv,
                                                CsvImportException(QStringLiteral("CSV-Datei zu gross (max. 5 MB).")));
        return parsed;
    }
    ImportBudget budget(limits, vault);
    try {
        // The budget is passed by pointer and counts while the rows are mapped, so a file beyond a
        // limit stops at that entry.
        parsed.entries = parseCsvEntries(*text, dialect, &budget);
    } catch (const ImportLimitExceeded& e) {
        // This handler has to stand before the general one, since ImportLimitExceeded is a
        // std::exception too. Its message is already the full text for the user and is taken
        // unchanged.
        parsed.failure = e.message();
    } catch (const std::exception& e) {
        parsed.failure = integrationFailureText(IntegrationAction::importParseCsv, e);
    }
    // Reached after success and after the failures caught above, so the plain text with its
    // passwords is wiped either way.
    wipe(*text);
    if (parsed.failure)
        parsed.entries.clear();
    else if (parsed.entries.isEmpty())
        parsed.failure = kNoCsvEntriesText;
    return parsed;
}

// What the vault-file worker decrypts: the file and the key derived from the password.
struct VaultFileReading {
    VaultFile file;
    SecureBytes key;
};

// Decrypts and decodes a vault file's contents and checks them against the limits (on a
// worker).
ParsedImport decryptVaultFile(VaultFileReading& reading, const ImportLimits& limits, const VaultBeforeImport& vault) {
    const VaultFile& file = reading.file;
    // A file with a wrapped key has its contents encrypted under a separate vault key, which the
    // password's key only unwraps; otherwise the password's key decrypts the contents itself. The
    // clone lets reading.key be cleared in both cases.
    const SecureBytes contentsKey =
        file.hasWrappedKey() ? unwrapKey(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag, reading.key)
                             : reading.key.clone();
    reading.key.clear();
    QString text = decryptString(file.data, file.encryption.iv, file.encryption.tag, contentsKey);
    VaultData data;
    try {
        data = VaultData::decode(text);
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
    ParsedImport parsed;
    if (data.entries.isEmpty())
        parsed.failure = QStringLiteral("Der importierte Tresor enthält keine Einträge.");
    else if (std::optional<QString> problem = importLimitProblem(data.entries, limits, vault))
        parsed.failure = problem;
    else
        parsed.entries = std::move(data.entries);
    return parsed;
}

}  // namespace

ImportPipeline::ImportPipeline(IntegrationVault& vault, QObject* parent)
    : QObject(parent), vault_(&vault), deriver_(defaultKeyDeriver()) {}

// Starts over for another source: the chosen file goes too, as a file picked for one format need
// not suit the next.
void ImportPipeline::chooseFormat(ImportFormat format) {
    format_ = format;
    filePath_.reset();
    fileName_.reset();
    message_.reset();
    importedCount_ = 0;
    emit stateChanged();
}

// Only remembers the path; whether the file exists and is small enough is tested when the import
// runs.
void ImportPipeline::chooseFile(const QString& path) {
    filePath_ = path;
    fileName_ = QFileInfo(path).fileName();
    message_.reset();
    emit stateChanged();
}

// Leaves message_ as it is, unlike chooseFile().
void ImportPipeline::clearFile() {
    filePath_.reset();
    fileName_.reset();
    emit stateChanged();
}

void ImportPipeline::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    emit stateChanged();
}

// Ends a run that imported nothing. None leaves message_ alone; run() reset it at the start, so a
// cancelled prompt shows no text.
void ImportPipeline::finish(std::optional<QString> message) {
    busy_ = false;
    if (message)
        message_ = std::move(message);
    emit stateChanged();
}

// The state is settled before succeeded is emitted, so its listeners already see the new count and
// busy_ off. A count of 12 gives "12 Einträge erfolgreich importiert".
void ImportPipeline::succeed(int count, const QString& text, int durationMs) {
    importedCount_ = count;
    busy_ = false;
    emit stateChanged();
    emit succeeded(QString::number(count) + text, durationMs);
}

QCoro::Task<void> ImportPipeline::_runImport() { return run(Self(this)); }

QCoro::Task<int> ImportPipeline::addEntries(VaultRef<IntegrationVault> vault, QList<VaultEntry> entries) {
    // The vault may have gone while the file was read or the user typed a password, so it is
    // tested right before use.
    if (!vault)
        throw vaultLockedError();
    QCoro::Task<int> adding = vault->addEntries(std::move(entries));
    const int count = co_await std::move(adding);
    co_return count;
}

QCoro::Task<void> ImportPipeline::run(Self self) {
    // Without a file or a format there is nothing to run, and the state stays untouched.
    if (!self || !self->filePath_ || !self->format_)
        co_return;
    // Local copies, because the user can choose another file or format, or the pipeline can go,
    // while a step below is awaited.
    const VaultRef<IntegrationVault> vault = self->vault_;
    const QString path = *self->filePath_;
    const ImportFormat format = *self->format_;
    self->busy_ = true;
    self->message_.reset();
    emit self->stateChanged();

    const std::optional<QString> sizeProblem = _checkImportFileSize(path);
    // Listeners of stateChanged may have run in the emit above and removed the pipeline.
    if (!self)
        co_return;
    if (sizeProblem) {
        self->finish(sizeProblem);
        co_return;
    }

    std::optional<QString> failure;
    try {
        if (format == ImportFormat::vaultFile) {
            QCoro::Task<void> importing = _importVaultFile(self, vault, path);
            co_await std::move(importing);
        } else if (format == ImportFormat::kdbx) {
            QCoro::Task<void> importing = _importKdbx(self, vault, path);
            co_await std::move(importing);
        } else {
            QCoro::Task<void> importing = _importCsv(self, vault, path, format);
            co_await std::move(importing);
        }
    } catch (const std::exception& e) {
        failure = integrationFailureText(IntegrationAction::importRun, e);
    }
    if (failure && self)
        self->finish(failure);
}

QCoro::Task<void> ImportPipeline::_importCsv(Self self, VaultRef<IntegrationVault> vault, QString path,
                                             ImportFormat format) {
    if (!self)
        co_return;
    // Relies on run() sending kdbx and vaultFile elsewhere; for those two csvDialectOf() gives
    // none, and dereferencing it would be undefined.
    const CsvDialect dialect = *csvDialectOf(format);
    const ImportLimits limits = self->limits_;
    // Taken before the work starts. The lambda captures plain copies, so the worker touches
    // neither the pipeline nor the vault.
    const VaultBeforeImport before = vaultBeforeImport(vault);
    QCoro::Task<ParsedImport> parsing = runImportWork<ParsedImport>(
        [path, dialect, limits, before] { return parseCsvFile(path, dialect, limits, before); });
    ParsedImport parsed = co_await std::move(parsing);
    if (parsed.failure) {
        if (self)
            self->finish(parsed.failure);
        co_return;
    }
    // If the pipeline went away during parsing, the entries are dropped and the vault stays
    // unchanged.
    if (!self)
        co_return;
    QCoro::Task<int> adding = addEntries(vault, std::move(parsed.entries));
    const int count = co_await std::move(adding);
    if (self)
        self->succeed(count, QStringLiteral(" Einträge erfolgreich importiert"), 3000);
}

QCoro::Task<void> ImportPipeline::_importKdbx(Self self, VaultRef<IntegrationVault> vault, QString path) {
    QByteArray bytes;
    try {
        // The file is read before the prompt, so an unreadable one is reported without asking for
        // a password.
        QCoro::Task<QByteArray> reading = runImportWork<QByteArray>([path] { return readAllBytes(path); });
        bytes = co_await std::move(reading);
    } catch (const std::exception& e) {
        if (self)
            self->finish(integrationFailureText(IntegrationAction::importReadFile, e));
        co_return;
    }
    if (!self)
        co_return;

    // The local copy keeps the callable alive while its coroutine waits for the user, even if the
    // pipeline goes or gets another prompt.
    const PasswordPrompt prompt = self->kdbxPrompt_ ? self->kdbxPrompt_ : PasswordPrompt(cancelledPrompt);
    QCoro::Task<std::optional<QString>> asking = prompt();
    std::optional<QString> password = co_await std::move(asking);
    if (!self)
        co_return;
    // Only none counts as cancelled here; an empty password is passed on and tried.
    if (!password) {
        self->finish(std::nullopt);
        co_return;
    }

    QList<VaultEntry> entries;
    std::optional<QString> failure;
    try {
        // The vault is measured after the prompt, so changes made while it was open are included.
        QCoro::Task<QList<VaultEntry>> reading =
            _readKdbx(std::move(bytes), *password, self->limits_, vaultBeforeImport(vault));
        entries = co_await std::move(reading);
    } catch (const std::exception& e) {
        failure = integrationFailureText(IntegrationAction::importKdbx, e);
    }
    // Runs after the await, and the catch above makes sure that a failed read gets here as well.
    wipe(*password);
    if (failure) {
        if (self)
            self->finish(failure);
        co_return;
    }
    if (entries.isEmpty()) {
        if (self)
            self->finish(QStringLiteral("Keine gültigen Einträge in der KDBX-Datei gefunden."));
        co_return;
    }
    QCoro::Task<int> adding = addEntries(vault, std::move(entries));
    const int count = co_await std::move(adding);
    if (self)
        self->succeed(count, QStringLiteral(" Einträge aus KDBX importiert"), 3000);
}

QCoro::Task<void> ImportPipeline::_importVaultFile(Self self, VaultRef<IntegrationVault> vault, QString path) {
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<VaultFile>> fileReading =
            runImportWork<std::optional<VaultFile>>([path] { return readVaultFile(path); });
        std::optional<VaultFile> file = co_await std::move(fileReading);
        if (!self)
            co_return;
        if (!file) {
            self->finish(QStringLiteral("Tresor-Datei konnte nicht geladen werden."));
            co_return;
        }
        // Without these parameters no key can be derived from a password, so the user is not asked
        // for one.
        if (!file->kdf) {
            self->finish(QStringLiteral("Tresor-Datei enthält keine Schlüssel-Parameter (KDF)."));
            co_return;
        }
        // A file from elsewhere may ask for years of key derivation: refused before the prompt.
        checkForeignKdfParams(*file->kdf);

        const PasswordPrompt prompt = self->vaultFilePrompt_ ? self->vaultFilePrompt_ : PasswordPrompt(cancelledPrompt);
        // Copied like the prompt, so that it outlives the pipeline until the derivation has ended.
        const KeyDeriver deriver = self->deriver_;
        QCoro::Task<std::optional<QString>> asking = prompt();
        std::optional<QString> password = co_await std::move(asking);
        if (!self)
            co_return;
        // Unlike in the KDBX import, an empty password ends the run quietly, as a cancelled prompt
        // does.
        if (!password || password->isEmpty()) {
            self->finish(std::nullopt);
            co_return;
        }

        QCoro::Task<SecureBytes> deriving = deriver(*password, *file->kdf);
        wipe(*password);
        // Shared with the worker's lambda, so that decryptVaultFile() clears the key in this same
        // object and not in a copy.
        auto reading = std::make_shared<VaultFileReading>();
        reading->key = co_await std::move(deriving);
        // Moved only now, because the derivation was given the KDF parameters inside *file and has
        // to be finished with them first.
        reading->file = std::move(*file);
        if (!self)
            co_return;
        const ImportLimits limits = self->limits_;
        const VaultBeforeImport before = vaultBeforeImport(vault);
        QCoro::Task<ParsedImport> decrypting = runImportWork<ParsedImport>(
            [reading, limits, before] { return decryptVaultFile(*reading, limits, before); });
        ParsedImport parsed = co_await std::move(decrypting);
        if (parsed.failure) {
            if (self)
                self->finish(parsed.failure);
            co_return;
        }
        QList<VaultEntry>& entries = parsed.entries;
        // Done after the worker has returned and just before adding, so ids that entered the vault
        // during the prompt or the decryption are seen too.
        giveCollidingEntriesFreshIds(entries, vault);
        QCoro::Task<int> adding = addEntries(vault, std::move(entries));
        const int count = co_await std::move(adding);
        if (self)
            self->succeed(count, QStringLiteral(" Einträge aus Tresor importiert"), 4000);
        co_return;
    } catch (const std::exception& e) {
        failure = integrationFailureText(IntegrationAction::importVaultFile, e);
    }
    // Reached only after an exception, since the other paths return inside the try block.
    if (self)
        self->finish(failure);
}

}  // namespace lockmere

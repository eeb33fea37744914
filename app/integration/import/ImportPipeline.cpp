#include "app/integration/import/ImportPipeline.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/Uuid.h"
#include "app/core/model/VaultData.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/vault/VaultService.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/ImportLimits.h"
#include "app/integration/import/KdbxImport.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSet>
#include <QtConcurrent>

#include <qcorofuture.h>

#include <exception>

namespace lockmere {

namespace {

QCoro::Task<std::optional<QString>> cancelledPrompt() { co_return std::nullopt; }

QByteArray readAllBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// Entry operations find entries by id, so an imported entry must not share its id with an
// entry of the vault (a backup of this very vault) or with another imported entry: such an
// entry gets a fresh id.
void giveCollidingEntriesFreshIds(QList<VaultEntry>& entries, const VaultService* vault) {
    QSet<QString> taken;
    if (vault && vault->data()) {
        for (const VaultEntry& entry : vault->data()->entries)
            taken.insert(entry.id);
    }
    for (VaultEntry& entry : entries) {
        if (taken.contains(entry.id))
            entry.id = newUuidV4();
        taken.insert(entry.id);
    }
}

// Reads and parses a vault file on the thread pool: a large or hostile file must not freeze the
// window. The reader's exceptions reach the caller unchanged.
QCoro::Task<std::optional<VaultFile>> readVaultFileAside(QString path) {
    struct Outcome {
        std::optional<VaultFile> file;
        std::exception_ptr error;
    };
    QFuture<Outcome> reading = QtConcurrent::run([path] {
        Outcome outcome;
        try {
            outcome.file = readVaultFile(path);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await reading;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.file);
}

}  // namespace

ImportPipeline::ImportPipeline(VaultService& vault, QObject* parent)
    : QObject(parent), vault_(&vault), deriver_(defaultKeyDeriver()) {}

void ImportPipeline::chooseFormat(ImportFormat format) {
    format_ = format;
    filePath_.reset();
    fileName_.reset();
    message_.reset();
    importedCount_ = 0;
    emit stateChanged();
}

void ImportPipeline::chooseFile(const QString& path) {
    filePath_ = path;
    fileName_ = QFileInfo(path).fileName();
    message_.reset();
    emit stateChanged();
}

void ImportPipeline::clearFile() {
    filePath_.reset();
    fileName_.reset();
    emit stateChanged();
}

void ImportPipeline::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    emit stateChanged();
}

void ImportPipeline::finish(std::optional<QString> message) {
    busy_ = false;
    if (message)
        message_ = std::move(message);
    emit stateChanged();
}

void ImportPipeline::succeed(int count, const QString& text, int durationMs) {
    importedCount_ = count;
    busy_ = false;
    emit stateChanged();
    emit succeeded(QString::number(count) + text, durationMs);
}

QCoro::Task<void> ImportPipeline::_runImport() { return run(Self(this)); }

QCoro::Task<int> ImportPipeline::addEntries(QPointer<VaultService> vault, QList<VaultEntry> entries) {
    if (!vault)
        throw vaultLockedError();
    QCoro::Task<int> adding = vault->addEntries(std::move(entries));
    const int count = co_await std::move(adding);
    co_return count;
}

QCoro::Task<void> ImportPipeline::run(Self self) {
    if (!self || !self->filePath_ || !self->format_)
        co_return;
    const QPointer<VaultService> vault = self->vault_;
    const QString path = *self->filePath_;
    const ImportFormat format = *self->format_;
    self->busy_ = true;
    self->message_.reset();
    emit self->stateChanged();

    const std::optional<QString> sizeProblem = _checkImportFileSize(path);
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

QCoro::Task<void> ImportPipeline::_importCsv(Self self, QPointer<VaultService> vault, QString path,
                                             ImportFormat format) {
    QString text;
    try {
        text = _readImportText(path);
    } catch (const std::exception& e) {
        if (self)
            self->finish(integrationFailureText(IntegrationAction::importReadText, e));
        co_return;
    }

    QList<VaultEntry> entries;
    std::optional<QString> parseFailure;
    try {
        entries = parseCsvEntries(text, *csvDialectOf(format));
    } catch (const std::exception& e) {
        parseFailure = integrationFailureText(IntegrationAction::importParseCsv, e);
    }
    wipe(text);
    if (parseFailure) {
        if (self)
            self->finish(parseFailure);
        co_return;
    }
    if (entries.isEmpty()) {
        if (self)
            self->finish(
                QStringLiteral("Keine gültigen Einträge in der CSV gefunden. Möglicherweise stimmt das "
                               "gewählte Quellformat nicht mit der Datei überein."));
        co_return;
    }
    if (const std::optional<QString> problem = importLimitProblem(entries)) {
        if (self)
            self->finish(problem);
        co_return;
    }
    QCoro::Task<int> adding = addEntries(vault, std::move(entries));
    const int count = co_await std::move(adding);
    if (self)
        self->succeed(count, QStringLiteral(" Einträge erfolgreich importiert"), 3000);
}

QCoro::Task<void> ImportPipeline::_importKdbx(Self self, QPointer<VaultService> vault, QString path) {
    QByteArray bytes;
    try {
        bytes = readAllBytes(path);
    } catch (const std::exception& e) {
        if (self)
            self->finish(integrationFailureText(IntegrationAction::importReadFile, e));
        co_return;
    }
    if (!self)
        co_return;

    const PasswordPrompt prompt = self->kdbxPrompt_ ? self->kdbxPrompt_ : PasswordPrompt(cancelledPrompt);
    QCoro::Task<std::optional<QString>> asking = prompt();
    std::optional<QString> password = co_await std::move(asking);
    if (!self)
        co_return;
    if (!password) {
        self->finish(std::nullopt);
        co_return;
    }

    QList<VaultEntry> entries;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<VaultEntry>> reading = _readKdbx(std::move(bytes), *password);
        entries = co_await std::move(reading);
    } catch (const std::exception& e) {
        failure = integrationFailureText(IntegrationAction::importKdbx, e);
    }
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
    if (const std::optional<QString> problem = importLimitProblem(entries)) {
        if (self)
            self->finish(problem);
        co_return;
    }
    QCoro::Task<int> adding = addEntries(vault, std::move(entries));
    const int count = co_await std::move(adding);
    if (self)
        self->succeed(count, QStringLiteral(" Einträge aus KDBX importiert"), 3000);
}

QCoro::Task<void> ImportPipeline::_importVaultFile(Self self, QPointer<VaultService> vault, QString path) {
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<VaultFile>> reading = readVaultFileAside(path);
        const std::optional<VaultFile> file = co_await std::move(reading);
        if (!self)
            co_return;
        if (!file) {
            self->finish(QStringLiteral("Tresor-Datei konnte nicht geladen werden."));
            co_return;
        }
        if (!file->kdf) {
            self->finish(QStringLiteral("Tresor-Datei enthält keine Schlüssel-Parameter (KDF)."));
            co_return;
        }
        // A file from elsewhere may ask for years of key derivation: refused before the prompt.
        checkKdfParams(*file->kdf);

        const PasswordPrompt prompt = self->vaultFilePrompt_ ? self->vaultFilePrompt_ : PasswordPrompt(cancelledPrompt);
        const KeyDeriver deriver = self->deriver_;
        QCoro::Task<std::optional<QString>> asking = prompt();
        std::optional<QString> password = co_await std::move(asking);
        if (!self)
            co_return;
        if (!password || password->isEmpty()) {
            self->finish(std::nullopt);
            co_return;
        }

        QCoro::Task<SecureBytes> deriving = deriver(*password, *file->kdf);
        wipe(*password);
        const SecureBytes key = co_await std::move(deriving);
        const SecureBytes contentsKey =
            file->hasWrappedKey() ? unwrapKey(*file->wrappedVaultKey, *file->wrappingIv, *file->wrappingTag, key)
                                  : key.clone();
        QString text = decryptString(file->data, file->encryption.iv, file->encryption.tag, contentsKey);
        VaultData data;
        try {
            data = VaultData::decode(text);
        } catch (...) {
            wipe(text);
            throw;
        }
        wipe(text);
        if (data.entries.isEmpty()) {
            if (self)
                self->finish(QStringLiteral("Der importierte Tresor enthält keine Einträge."));
            co_return;
        }
        if (const std::optional<QString> problem = importLimitProblem(data.entries)) {
            if (self)
                self->finish(problem);
            co_return;
        }
        giveCollidingEntriesFreshIds(data.entries, vault);
        QCoro::Task<int> adding = addEntries(vault, std::move(data.entries));
        const int count = co_await std::move(adding);
        if (self)
            self->succeed(count, QStringLiteral(" Einträge aus Tresor importiert"), 4000);
        co_return;
    } catch (const std::exception& e) {
        failure = integrationFailureText(IntegrationAction::importVaultFile, e);
    }
    if (self)
        self->finish(failure);
}

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/vault/KeyDeriver.h"
#include "app/core/vault/ports/VaultPort.h"
#include "app/integration/import/ImportFormat.h"
#include "app/integration/import/ImportLimits.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace lockmere {

class IntegrationVault;

// The import of one chosen file into the current vault, and the state the import screen shows
// (source, file, busy flag, count of the last import, failure text). Every path that reaches
// entries ends in one IntegrationVault::addEntries call; failures end in one German text in
// `message`. Files are read and parsed on the thread pool, and every limit is checked while the
// file is read, so nothing is added when one is passed and the window never waits for a
// parse. The screen owns the pipeline: once the screen (and with it the pipeline) is gone,
// a running import stops at its next step, except that entries already handed to the vault
// service are still added.
class ImportPipeline : public QObject {
    Q_OBJECT
public:
    // Asks for a password; none when the dialog is cancelled.
    using PasswordPrompt = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit ImportPipeline(IntegrationVault& vault, QObject* parent = nullptr);

    void setKdbxPasswordPrompt(PasswordPrompt prompt) { kdbxPrompt_ = std::move(prompt); }
    void setVaultFilePasswordPrompt(PasswordPrompt prompt) { vaultFilePrompt_ = std::move(prompt); }
    // The key derivation of the vault-file path (Argon2id on a worker unless replaced).
    void setKeyDeriver(KeyDeriver deriver) { deriver_ = std::move(deriver); }
    // The limits an import must keep (the defaults unless a test lowers them).
    void setLimits(const ImportLimits& limits) { limits_ = limits; }

    const std::optional<ImportFormat>& format() const { return format_; }
    const std::optional<QString>& filePath() const { return filePath_; }
    const std::optional<QString>& fileName() const { return fileName_; }
    bool busy() const { return busy_; }
    int importedCount() const { return importedCount_; }
    const std::optional<QString>& message() const { return message_; }

    // A source tile was tapped: forgets the file, the failure text and the last count.
    void chooseFormat(ImportFormat format);
    // A file was picked: remembers it and clears the failure text (the count stays).
    void chooseFile(const QString& path);
    void clearFile();
    void setMessage(std::optional<QString> message);

    // The "Importieren" action; does nothing unless a source and a file are chosen.
    QCoro::Task<void> _runImport();

signals:
    void stateChanged();
    // A finished import: the snackbar text and how long it stays.
    void succeeded(const QString& text, int durationMs);

private:
    using Self = QPointer<ImportPipeline>;
    static QCoro::Task<void> run(Self self);
    static QCoro::Task<void> _importCsv(Self self, VaultRef<IntegrationVault> vault, QString path, ImportFormat format);
    static QCoro::Task<void> _importKdbx(Self self, VaultRef<IntegrationVault> vault, QString path);
    static QCoro::Task<void> _importVaultFile(Self self, VaultRef<IntegrationVault> vault, QString path);
    static QCoro::Task<int> addEntries(VaultRef<IntegrationVault> vault, QList<VaultEntry> entries);

    void finish(std::optional<QString> message);
    void succeed(int count, const QString& text, int durationMs);

    VaultRef<IntegrationVault> vault_;
    PasswordPrompt kdbxPrompt_;
    PasswordPrompt vaultFilePrompt_;
    KeyDeriver deriver_;
    ImportLimits limits_;

    std::optional<ImportFormat> format_;
    std::optional<QString> filePath_;
    std::optional<QString> fileName_;
    bool busy_ = false;
    int importedCount_ = 0;
    std::optional<QString> message_;
};

}  // namespace lockmere

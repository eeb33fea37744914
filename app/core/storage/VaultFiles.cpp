/*
 * Moves vault envelopes between memory and disk and turns the failures of the plain file
 * operations into LocalStorageException with a German text and a kind the caller can tell apart.
 * Both write functions meet in one routine that checks the size, prepares the folder, optionally
 * snapshots the old file as the backup and then replaces it. Reading runs the other way, from a
 * size-limited read through the UTF-8 and blank checks to the parser. Reader and writer share one
 * limit, so the writer does not produce a file the reader would refuse for its size.
 */
#include "app/core/storage/VaultFiles.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultPaths.h"

#include <QFileInfo>
#include <QUtf8StringView>

#include <atomic>
#include <stdexcept>

namespace lockmere {

namespace {

// A file whose first bytes are all blank is checked whole for being blank; others never are.
constexpr qsizetype kBlankProbe = 4096;

// Shared by reader and writer. It is atomic, so a change by the test hook is seen whole from other
// threads; the writer copies it once so that its check and its message use the same value.
std::atomic<qint64> gVaultFileLimit{kMaxVaultFileBytes};

void writeEnvelopeBytes(const QString& path, const QByteArray& utf8, bool keepBackup) {
    // A file the reader would refuse is never written: the vault would not open any more. The
    // file on disk and its backup stay as they are.
    const qint64 limit = gVaultFileLimit;
    // A size equal to the limit passes, just as in readFileBytes. With the normal limit, an
    // envelope of 300 * 1024 * 1024 bytes is refused with "300.0" and "256.0" in the text.
    if (utf8.size() > limit)
        throw LocalStorageException(
            QStringLiteral("Fehler beim Speichern der Tresor-Datei: Der Tresor wäre %1 MB groß (höchstens %2 MB). "
                           "Die Datei bleibt, wie sie war.")
                .arg(QString::number(static_cast<double>(utf8.size()) / (1024 * 1024), 'f', 1),
                     QString::number(static_cast<double>(limit) / (1024 * 1024), 'f', 1)),
            ErrorKind::storage);
    try {
        ensurePrivateFolder(QFileInfo(path).absolutePath());
        // The snapshot has to come before the write. It may be only a second name for the current
        // file, and the rename in writeFileReplacing then gives `path` a new file while the backup
        // keeps the old content. A first save has nothing to snapshot.
        if (keepBackup && regularFileExists(path))
            snapshotFileReplacing(path, path + QLatin1String(kBackupSuffix));
        writeFileReplacing(path, utf8);
    } catch (const std::exception& e) {
        throw LocalStorageException(QStringLiteral("Fehler beim Speichern der Tresor-Datei: ") + errorText(e),
                                    ErrorKind::storage);
    }
}

LocalStorageException readFailure(const std::exception& e) {
    return LocalStorageException(QStringLiteral("Fehler beim Lesen der Tresor-Datei: ") + errorText(e),
                                 ErrorKind::storage);
}

LocalStorageException malformed(const QString& reason) {
    return LocalStorageException(QStringLiteral("Tresor-Datei ist beschädigt (ungültiges Format): ") + reason,
                                 ErrorKind::corrupt);
}

VaultFile readEnvelope(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readFileBytes(path, gVaultFileLimit);
    } catch (const std::exception& e) {
        throw readFailure(e);
    }

    // Checked and parsed as UTF-8 as read: the payload text is large, a UTF-16 copy costs.
    if (!QUtf8StringView(bytes).isValidUtf8())
        throw malformed(QStringLiteral("Ungültige UTF-8-Daten."));
    // Decoding the whole file just to find it blank would cost a large UTF-16 copy. A 10,000-byte
    // file starting with "{" is settled by its first 4096 bytes; only if those are all blank is
    // the rest decoded. An empty file counts as blank too.
    if (QString::fromUtf8(bytes.left(kBlankProbe)).trimmed().isEmpty() &&
        (bytes.size() <= kBlankProbe || QString::fromUtf8(bytes).trimmed().isEmpty()))
        throw LocalStorageException(QStringLiteral("Tresor-Datei ist leer: ") + path, ErrorKind::corrupt);

    try {
        return VaultFile::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const JsonSyntaxError& e) {
        // The order of the handlers matters: syntax errors become "corrupt", and a
        // LocalStorageException from the parser passes unchanged, keeping its own kind and text
        // instead of being wrapped again by the general handler.
        throw malformed(errorText(e));
    } catch (const LocalStorageException&) {
        throw;
    } catch (const std::exception& e) {
        throw readFailure(e);
    }
}

}  // namespace

void setVaultFileLimitForTesting(qint64 bytes) { gVaultFileLimit = bytes > 0 ? bytes : kMaxVaultFileBytes; }

void writeVaultFile(const QString& path, const VaultFile& file) { writeEnvelopeBytes(path, vaultFileUtf8(file), true); }

void writeVaultFileNoBackup(const QString& path, const QString& json) {
    writeEnvelopeBytes(path, json.toUtf8(), false);
}

std::optional<VaultFile> readVaultFile(const QString& path) {
    // Only a missing entry gives none. A folder of that name exists, so it goes on to readEnvelope
    // and fails there as a read error.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readEnvelope(path);
}

void deleteVaultFiles(const QString& path) {
    // Guards against deleting something that is no vault file: "default.lockmere" passes,
    // "notes.txt" and "default.lockmere.backup" do not. Only the name is checked, not the folder.
    if (vaultIdOfPath(path).isEmpty())
        throw LocalStorageException(QStringLiteral("Ungültige Tresor-ID."), ErrorKind::invalid);
    try {
        // The vault file goes first, so if it cannot be deleted its backup is still there. Either
        // one may already be missing.
        removeFileIfExists(path);
        removeFileIfExists(path + QLatin1String(kBackupSuffix));
    } catch (const std::exception& e) {
        throw LocalStorageException(QStringLiteral("Fehler beim Löschen der Tresor-Datei: ") + errorText(e),
                                    ErrorKind::storage);
    }
}

bool vaultFileExists(const QString& path) { return QFileInfo::exists(path); }

void replaceBackupWithCurrent(const QString& path) {
    const QString backup = path + QLatin1String(kBackupSuffix);
    try {
        // With hard links, file and backup are the same data under two names after this, until the
        // next save renames a new file over `path`. Without a current file, the backup has nothing
        // to mirror and is removed.
        if (regularFileExists(path))
            snapshotFileReplacing(path, backup);
        else
            removeFileIfExists(backup);
    } catch (const std::exception&) {
        try {
            removeFileIfExists(backup);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace lockmere

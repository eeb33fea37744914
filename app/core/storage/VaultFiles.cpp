#include "app/core/storage/VaultFiles.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultPaths.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace lockmere {

namespace {

void writeEnvelopeText(const QString& path, const QString& text, bool keepBackup) {
    try {
        ensurePrivateFolder(QFileInfo(path).absolutePath());
        if (keepBackup && regularFileExists(path))
            snapshotFileReplacing(path, path + QLatin1String(kBackupSuffix));
        writeFileReplacing(path, text.toUtf8());
    } catch (const std::exception& e) {
        throw LocalStorageException(QStringLiteral("Fehler beim Speichern der Tresor-Datei: ") + errorText(e));
    }
}

LocalStorageException readFailure(const std::exception& e) {
    return LocalStorageException(QStringLiteral("Fehler beim Lesen der Tresor-Datei: ") + errorText(e));
}

LocalStorageException malformed(const QString& reason) {
    return LocalStorageException(QStringLiteral("Tresor-Datei ist beschädigt (ungültiges Format): ") + reason);
}

VaultFile readEnvelope(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readFileBytes(path, kMaxVaultFileBytes);
    } catch (const std::exception& e) {
        throw readFailure(e);
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw malformed(QStringLiteral("Ungültige UTF-8-Daten."));
    if (text.trimmed().isEmpty())
        throw LocalStorageException(QStringLiteral("Tresor-Datei ist leer: ") + path);

    try {
        return VaultFile::parse(text);
    } catch (const JsonSyntaxError& e) {
        throw malformed(errorText(e));
    } catch (const LocalStorageException&) {
        throw;
    } catch (const std::exception& e) {
        throw readFailure(e);
    }
}

}  // namespace

void writeVaultFile(const QString& path, const VaultFile& file) { writeEnvelopeText(path, file.serialize(), true); }

void writeVaultFileNoBackup(const QString& path, const QString& json) { writeEnvelopeText(path, json, false); }

std::optional<VaultFile> readVaultFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readEnvelope(path);
}

void deleteVaultFiles(const QString& path) {
    if (vaultIdOfPath(path).isEmpty())
        throw LocalStorageException(QStringLiteral("Ungültige Tresor-ID."));
    try {
        removeFileIfExists(path);
        removeFileIfExists(path + QLatin1String(kBackupSuffix));
    } catch (const std::exception& e) {
        throw LocalStorageException(QStringLiteral("Fehler beim Löschen der Tresor-Datei: ") + errorText(e));
    }
}

bool vaultFileExists(const QString& path) { return QFileInfo::exists(path); }

void replaceBackupWithCurrent(const QString& path) {
    const QString backup = path + QLatin1String(kBackupSuffix);
    try {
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

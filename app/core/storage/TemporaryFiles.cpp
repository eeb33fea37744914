/*
 * Keeps a list, one absolute path per line, of temporary files that a later start has to clean up
 * if this process dies. A caller notes the path before writing the file and drops the note after
 * the rename or removal; each of these steps reads the whole list, changes it and replaces it. The
 * start-up sweep joins the noted paths with the `*.tmp` files of the vault folder, deletes those
 * that still exist and then removes the list itself.
 */
#include "app/core/storage/TemporaryFiles.h"

#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcTemporaryFiles, "lockmere.storage")

constexpr qint64 kMaxListBytes = 256 * 1024;

QString listPath() { return vaultBaseDirectory() + QLatin1Char('/') + QLatin1String(kTemporaryFilesListName); }

// A missing list is the normal state and reads as empty. A list above the size limit makes
// readFileBytes throw, and every caller handles that itself.
QStringList readList(const QString& path) {
    if (!regularFileExists(path))
        return {};
    const QString text = QString::fromUtf8(readFileBytes(path, kMaxListBytes));
    QStringList paths;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only absolute paths of files we name `.tmp` are ever noted; anything else is not ours.
        if (QDir::isAbsolutePath(line) && line.endsWith(QLatin1String(kTmpSuffix)))
            paths.append(line);
    }
    return paths;
}

void writeList(const QString& path, const QStringList& paths) {
    // An empty list is stored as no file at all, so dropping the last note also removes the list
    // from the vault folder.
    if (paths.isEmpty()) {
        removeFileIfExists(path);
        return;
    }
    writeFileReplacing(path, paths.join(QLatin1Char('\n')).toUtf8() + '\n');
}

}  // namespace

void noteTemporaryFile(const QString& path) {
    const QString list = listPath();
    QStringList paths;
    try {
        paths = readList(list);
    } catch (const std::exception&) {
        // An unreadable list is replaced; its files are then left to the user.
    }
    // Stored absolute because the next start may run in another working directory, and because
    // readList discards relative lines.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!paths.contains(absolute))
        paths.append(absolute);
    // Stands outside the try block so that a failed write reaches the caller, who must then not
    // create the file.
    writeList(list, paths);
}

void forgetTemporaryFile(const QString& path) {
    try {
        const QString list = listPath();
        QStringList paths = readList(list);
        // The list is rewritten only when a note was really dropped; forgetting an unknown path
        // leaves the disk alone.
        if (paths.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
            writeList(list, paths);
    } catch (const std::exception& e) {
        qCWarning(lcTemporaryFiles).noquote() << "[TemporaryFiles] note not dropped:" << e.what();
    }
}

QStringList removeLeftoverTemporaryFiles() {
    QStringList removed;
    try {
        const QString folder = vaultBaseDirectory();
        QStringList candidates;
        const QString list = listPath();
        try {
            candidates = readList(list);
        } catch (const std::exception& e) {
            qCWarning(lcTemporaryFiles).noquote() << "[TemporaryFiles] list unreadable:" << e.what();
        }
        const QDir dir(folder);
        // These leftovers of interrupted atomic writes were not necessarily noted, so they are
        // found by name. A path that is both noted and found here is a candidate twice, but the
        // second pass no longer finds the file, so it is reported once.
        for (const QString& name : dir.entryList({QStringLiteral("*") + QLatin1String(kTmpSuffix)}, QDir::Files))
            candidates.append(dir.filePath(name));
        for (const QString& path : candidates) {
            // Each file has its own handler, so one that cannot be removed is logged and the rest
            // are still tried.
            try {
                if (regularFileExists(path)) {
                    removeFileIfExists(path);
                    removed.append(path);
                }
            } catch (const std::exception& e) {
                qCWarning(lcTemporaryFiles).noquote() << "[TemporaryFiles] cannot remove" << path << e.what();
            }
        }
        removeFileIfExists(list);
    } catch (const std::exception& e) {
        qCWarning(lcTemporaryFiles).noquote() << "[TemporaryFiles] clean-up failed:" << e.what();
    }
    return removed;
}

}  // namespace lockmere

/*
 * Decides where vault files live and which names they may have. Every path built from an id passes
 * the same character check before the suffix is added, and the reverse lookup from path to id
 * applies it again, so both directions accept the same ids. Asking for the base folder also
 * creates it and narrows its rights, so that call touches the disk and can throw.
 */
#include "app/core/storage/VaultPaths.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultRecord.h"
#include "app/platform/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lockmere {

namespace {

[[noreturn]] void refuseId() {
    throw LocalStorageException(QStringLiteral("Ungültige Tresor-ID."), ErrorKind::invalid);
}

QString checkedFileName(const QString& id) {
    if (!isValidVaultId(id))
        refuseId();
    return id + QLatin1String(kVaultFileSuffix);
}

}  // namespace

QString vaultBaseDirectory() {
    // A folder set in the environment is used exactly as given; `Lockmere` is appended only to the
    // Documents folder.
    QString folder = Environment::current().vaultFolder;
    if (folder.isEmpty()) {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Never fall back to a folder at the file-system root.
        if (documents.isEmpty())
            documents = QDir::homePath() + QStringLiteral("/Documents");
        folder = documents + QStringLiteral("/Lockmere");
    }
    ensurePrivateFolder(folder);
    return folder;
}

bool isValidVaultId(const QString& id) {
    // "default" has this form too.
    if (id.isEmpty() || id.size() > 13)
        return false;
    // Letters and digits alone leave no room for separators or dots, so an id cannot lead out of
    // the folder: "default" passes, "../x" and "ABC" do not.
    for (const QChar c : id) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

QString vaultFilePath(const QString& id) { return vaultBaseDirectory() + QLatin1Char('/') + checkedFileName(id); }

QString defaultVaultFilePath() { return vaultFilePath(QLatin1String(kDefaultVaultId)); }

QString vaultFileName(const VaultRecord& record) { return checkedFileName(record.id); }

QString registryFilePath(const QString& folder) { return folder + QLatin1Char('/') + QLatin1String(kRegistryFileName); }

QString vaultIdOfPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QLatin1String suffix(kVaultFileSuffix);
    if (!name.endsWith(suffix))
        return {};
    const QString id = name.chopped(suffix.size());
    // "/a/default.lockmere" gives "default". A name that is just ".lockmere" leaves an empty id,
    // which the check turns into an empty result.
    return isValidVaultId(id) ? id : QString();
}

}  // namespace lockmere

/*
 * Bundles the files of all registered vaults into one JSON text without decrypting them. Each
 * record's id becomes a file name, which is checked before it is joined to the vault folder; the
 * file is then read and serialised into the document. A single bad name or missing file throws and
 * ends the whole export, so a partial backup is never returned.
 */
#include "app/integration/export/MultiVaultExport.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"

#include <QDateTime>

namespace lockmere {

bool isValidVaultFileName(const QString& name) {
    // The size counts UTF-16 units, not bytes, so the UTF-8 form of a name can be longer than 255.
    if (name.isEmpty() || name.size() > 255)
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // Two dots are refused anywhere, so "a..b.lockmere" fails as well as a step to the parent
    // folder.
    if (name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(QStringLiteral("..")))
        return false;
    // A name such as "C:x.lockmere" would be read as a drive on Windows.
    if (name.size() > 1 && name.at(1) == QLatin1Char(':'))
        return false;
    return name.toLower().endsWith(QLatin1String(kVaultFileSuffix));
}

QString _resolveVaultFilePath(const QString& name) {
    if (!isValidVaultFileName(name))
        throw LocalStorageException(QStringLiteral("Ungueltiger Vault-Dateiname: \"") + name + QLatin1Char('"'));
    return vaultBaseDirectory() + QLatin1Char('/') + name;
}

QCoro::Task<QString> buildMultiVaultExport() {
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    Json vaults = Json::array();
    for (const VaultRecord& record : records) {
        const QString path = _resolveVaultFilePath(record.id + QLatin1String(kVaultFileSuffix));
        const std::optional<VaultFile> file = readVaultFile(path);
        if (!file) {
            throw VaultServiceException(QStringLiteral("Tresor-Datei fuer \"") + record.name +
                                        QStringLiteral("\" nicht gefunden. Export abgebrochen."));
        }
        Json element = Json::object();
        element["id"] = json::toStd(record.id);
        element["name"] = json::toStd(record.name);
        element["userId"] = record.userId ? Json(json::toStd(*record.userId)) : Json(nullptr);
        // The envelope goes in as a string, not as a nested object, so a reader has to parse
        // `data` a second time.
        element["data"] = json::toStd(file->serialize());
        vaults.push_back(std::move(element));
    }
    Json document = Json::object();
    document["format"] = "lockmere-multi-export";
    document["version"] = 1;
    document["exportedAt"] = json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    document["vaults"] = std::move(vaults);
    const QString text = json::dumpText(document);
    co_return text;
}

}  // namespace lockmere

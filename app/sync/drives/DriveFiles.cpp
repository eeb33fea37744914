/*
 * Maps vault ids to drive file names and back, builds links to backend pages, and reads sync data
 * and error texts from downloaded content, falling back to defaults where that content does not
 * parse.
 */
#include "app/sync/drives/DriveFiles.h"

#include "app/core/model/Json.h"
#include "app/core/model/VaultFile.h"
#include "app/platform/network/CloudConfig.h"

#include <QUrl>

namespace lockmere {

namespace {

const QString suffix = QStringLiteral(".lockmere");

}  // namespace

QString driveVaultFileName(const QString& vaultId) { return vaultId + suffix; }

QStringList vaultIdsOf(const QStringList& fileNames) {
    QStringList ids;
    for (const QString& name : fileNames) {
        // The length check drops a name that is nothing but the suffix, which would give an empty
        // id; "ab.lockmere" gives "ab".
        if (name.endsWith(suffix) && name.size() > suffix.size())
            ids.append(name.left(name.size() - suffix.size()));
    }
    return ids;
}

RemoteSyncMeta remoteMetaOf(const QString& fileText, qint64 fallbackLastModified) {
    try {
        const VaultFile file = VaultFile::parse(fileText);
        return RemoteSyncMeta{file.sync.lastModified, file.sync.checksum, file.sync.deviceId};
    } catch (const std::exception&) {
        return RemoteSyncMeta{fallbackLastModified, QString(), QString()};
    }
}

QString backendPageUrl(const QString& path) {
    const CloudConfig& config = CloudConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(config.backendHost);
    if (config.backendPort)
        url.setPort(*config.backendPort);
    // `setPath` takes plain, unencoded text here, so a percent sign in `path` would itself be
    // escaped.
    url.setPath(path);
    return url.toString();
}

QString errorSummary(const HttpReply& reply) {
    try {
        const Json data = json::parseObject(reply.text());
        const Json* summary = json::find(data, "error_summary");
        // A summary of another type counts as missing, since `get` would throw on it.
        if (summary && summary->is_string())
            return json::toQString(summary->get<std::string>());
    } catch (const std::exception&) {
    }
    return QString();
}

}  // namespace lockmere

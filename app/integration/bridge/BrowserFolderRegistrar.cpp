/*
 * Writes one native-messaging manifest into the per-user host folders of four browsers. The
 * constructor settles the configuration folder once, hostFolders() derives the paths from it, and
 * registerManifest() makes each folder and replaces the file in it, going on to the next browser
 * when one fails.
 */
#include "app/integration/bridge/BrowserFolderRegistrar.h"

#include "app/integration/bridge/NativeHostManifest.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcRegistrar, "lockmere.bridge")

// Creates the missing levels of `path`, each readable by the owner only.
bool makeFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // mkdir makes a single level, so the parents come first. The recursion ends at a folder that
    // exists or at a path that is its own parent, such as "/".
    if (parent == clean || !makeFolder(parent))
        return false;
    // Another process may make the folder between the check above and this call, so EEXIST counts
    // as success when a folder is there.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}

bool writeOwnerOnly(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The permissions are narrowed before any content is written. Only commit() replaces the file
    // at `path`, so a failure in an earlier step leaves the old manifest whole.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(content) == content.size() && file.commit();
}

}  // namespace

BrowserFolderRegistrar::BrowserFolderRegistrar(QString configHome) : configHome_(std::move(configHome)) {
    if (configHome_.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        configHome_ = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    }
}

QStringList BrowserFolderRegistrar::hostFolders() const {
    QStringList folders;
    for (const char* browser : {"google-chrome", "chromium", "microsoft-edge", "BraveSoftware/Brave-Browser"})
        folders << configHome_ + QLatin1Char('/') + QLatin1String(browser) + QStringLiteral("/NativeMessagingHosts");
    return folders;
}

bool BrowserFolderRegistrar::registerManifest(const QByteArray& manifest) {
    bool all = true;
    for (const QString& folder : hostFolders()) {
        const QString path = folder + QLatin1Char('/') + NativeHostManifest::fileName();
        if (!makeFolder(folder) || !writeOwnerOnly(path, manifest)) {
            qCDebug(lcRegistrar).noquote() << "[BrowserBridge] native host manifest not written:" << path;
            all = false;
        }
    }
    return all;
}

}  // namespace lockmere

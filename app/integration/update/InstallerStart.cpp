/*
 * Prepares the folder for downloaded installers and starts an installer or, outside Windows, shows
 * its folder. The two platform branches each define startInstallerProgram() and
 * installerStartEndsProgram(), whose answers have to match.
 */
#include "app/integration/update/InstallerStart.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace lockmere {

std::optional<QString> installerDownloadFolder() {
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (temp.isEmpty())
        return std::nullopt;
    const QString path = QDir(temp).filePath(QStringLiteral("lockmere-updates"));
    // Also succeeds when the folder already exists, hence the checks that follow.
    if (!QDir().mkpath(path))
        return std::nullopt;
    const QFileInfo info(path);
    // In a shared temp folder the name may have been taken by someone else first.
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
#ifndef Q_OS_WIN
    if (info.ownerId() != ::getuid())
        return std::nullopt;
#endif
    // Takes group and other rights away from an existing folder too; the execute bit lets the
    // owner enter it.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    return info.canonicalFilePath();
}

#ifdef Q_OS_WIN

bool startInstallerProgram(const QString& path) {
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC finishes the launch before the call returns, which matters when this program ends
    // right afterwards. NO_UI suppresses the system's error box, so the return value alone reports
    // a failure.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

bool installerStartEndsProgram() { return true; }

#else

bool startInstallerProgram(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool installerStartEndsProgram() { return false; }

#endif

}  // namespace lockmere

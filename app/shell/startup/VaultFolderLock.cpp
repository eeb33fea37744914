#include "app/shell/startup/VaultFolderLock.h"

#include <QFile>

namespace lockmere {

VaultFolderLock::VaultFolderLock(const QString& folder)
    : path_(folder + QLatin1Char('/') + QLatin1String(kFileName)), file_(path_) {
    // Only a dead holder makes a lock stale, never its age: the program runs for days.
    file_.setStaleLockTime(0);
}

VaultFolderLock::~VaultFolderLock() = default;

bool VaultFolderLock::tryLock() {
    if (file_.isLocked())
        return true;
    if (!file_.tryLock(0))
        return false;
    // Written like every file of the folder: for the owner only.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

qint64 VaultFolderLock::holder() const {
    qint64 pid = 0;
    QString hostname;
    QString application;
    return file_.getLockInfo(&pid, &hostname, &application) ? pid : 0;
}

}  // namespace lockmere

#pragma once

#include <QLockFile>
#include <QString>

namespace lockmere {

// Makes sure that one process at a time holds a vault folder: a lock file in the folder, held
// while the program runs. Another program's lock stands as long as that program lives (the
// lock file is also locked by the system while open, so a lock is never taken from a living
// holder, whatever its age); the lock of a program that was killed is taken over.
class VaultFolderLock {
public:
    static constexpr char kFileName[] = ".instance_lock";

    explicit VaultFolderLock(const QString& folder);
    ~VaultFolderLock();
    VaultFolderLock(const VaultFolderLock&) = delete;
    VaultFolderLock& operator=(const VaultFolderLock&) = delete;

    // Takes the lock without waiting; false while another living process holds it.
    bool tryLock();
    bool isLocked() const { return file_.isLocked(); }
    // The holder's process id, when the lock file names one.
    qint64 holder() const;
    const QString& path() const { return path_; }

private:
    QString path_;
    QLockFile file_;
};

}  // namespace lockmere

// The vault folder's lock: one holder at a time, for the owner only, and the lock of a holder
// that is gone is taken over.

#include "app/shell/startup/VaultFolderLock.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lockmere;

TEST(VaultFolderLock, OneHolderAtATime) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        VaultFolderLock first(folder.path());
        ASSERT_TRUE(first.tryLock());
        const QFileDevice::Permissions rights = QFileInfo(first.path()).permissions();
        EXPECT_TRUE(rights.testFlag(QFileDevice::ReadOwner) && rights.testFlag(QFileDevice::WriteOwner));
        EXPECT_FALSE(rights & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        EXPECT_EQ(first.holder(), QCoreApplication::applicationPid());
        VaultFolderLock second(folder.path());
        EXPECT_FALSE(second.tryLock());
        EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());
    }
    // Given back when the holder ends.
    VaultFolderLock later(folder.path());
    EXPECT_TRUE(later.tryLock());
}

// A lock file left by a process that no longer runs (killed: nothing removed it), however
// young, is taken over.
TEST(VaultFolderLock, TheLockOfAHolderThatIsGoneIsTakenOver) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QString::fromLatin1(VaultFolderLock::kFileName));
    QByteArray contents;
    {
        QLockFile written(path);
        ASSERT_TRUE(written.tryLock(0));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(gone));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(contents);
    stale.close();

    VaultFolderLock next(folder.path());
    EXPECT_EQ(next.holder(), gone);
    EXPECT_TRUE(next.tryLock());
    EXPECT_EQ(next.holder(), QCoreApplication::applicationPid());
}

// What the vault folder leaves to other users and to a crash: file modes, the backup, leftovers
// of interrupted writes, the registry's rows and the size of what is read.

#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/TemporaryFiles.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultRegistry.h"

#include "tests/core/storage/StorageFixture.h"
#include "tests/support/TestSupport.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace lockmere {
namespace {

using test::runTask;

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A permissive umask for the test's duration: the modes must not depend on the user's.
class OpenUmask {
public:
    OpenUmask() : old_(::umask(0)) {}
    ~OpenUmask() { ::umask(old_); }

private:
    mode_t old_;
};

class FileSafetyTest : public test::StorageFixture {};

// Files of this process may grow to `bytes` at most while it lives: a longer write fails (EFBIG,
// as on a full disk) instead of the process receiving SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    void (*oldHandler_)(int);
    rlimit old_{};
};

TEST_F(FileSafetyTest, EverythingWrittenIsTheOwnersOnly) {
    OpenUmask umask;
    const QString file = vaultFilePath(QStringLiteral("default"));
    writeVaultFile(file, sampleFile(QStringLiteral("Zmlyc3Q=")));
    writeVaultFile(file, sampleFile(QStringLiteral("c2Vjb25k")));
    VaultRecord record;
    record.id = QStringLiteral("default");
    record.name = QStringLiteral("Standard");
    record.createdAt = QDateTime::fromMSecsSinceEpoch(nowMs);
    runTask(VaultRegistry::save({record}));
    const QString exported = temp.path() + QStringLiteral("/export.csv");
    writeFileReplacing(exported, "title,password\nBank,geheim\n");

    EXPECT_EQ(modeOf(folder), 0700u);
    for (const QString& written :
         {file, file + QStringLiteral(".backup"), path(QStringLiteral("vaults.json")), exported})
        EXPECT_EQ(modeOf(written), 0600u) << written.toStdString();
}

TEST_F(FileSafetyTest, AnOpenFolderAndOldFilesAreNarrowedOnTheNextWrite) {
    OpenUmask umask;
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString file = path(QStringLiteral("default.lockmere"));
    writeBytes(file, sampleFile(QStringLiteral("b2xk")).serialize().toUtf8());
    ::chmod(QFile::encodeName(file).constData(), 0644);

    writeVaultFile(vaultFilePath(QStringLiteral("default")), sampleFile(QStringLiteral("bmV1")));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file + QStringLiteral(".backup")), 0600u);
}

TEST_F(FileSafetyTest, TheBackupIsTheFormerFileUnderASecondNameNeverAPartialCopy) {
    const QString file = vaultFilePath(QStringLiteral("default"));
    const QString backup = file + QStringLiteral(".backup");
    writeVaultFile(file, sampleFile(QStringLiteral("Zmlyc3Q=")));
    const ino_t first = inodeOf(file);
    writeVaultFile(file, sampleFile(QStringLiteral("c2Vjb25k")));
    EXPECT_EQ(inodeOf(backup), first);  // renamed into place: there is never a half-written backup
    EXPECT_EQ(readVaultFile(backup)->data, QStringLiteral("Zmlyc3Q="));
    EXPECT_EQ(entries(), QStringList({"default.lockmere", "default.lockmere.backup"}));

    replaceBackupWithCurrent(file);
    EXPECT_EQ(readVaultFile(backup)->data, QStringLiteral("c2Vjb25k"));
    EXPECT_EQ(entries(), QStringList({"default.lockmere", "default.lockmere.backup"}));
}

TEST_F(FileSafetyTest, LeftoversOfInterruptedWritesAreRemovedAtTheNextStart) {
    // A plaintext export that died before its rename, outside the vault folder, and the
    // temporary files of our own atomic writes inside it.
    const QString exportTmp = temp.path() + QStringLiteral("/Downloads/export.csv.tmp");
    writeBytes(exportTmp, "title,password\nBank,geheim\n");
    noteTemporaryFile(exportTmp);
    const QString foreignTmp = temp.path() + QStringLiteral("/Downloads/other.tmp");
    writeBytes(foreignTmp, "not ours");
    writeBytes(path(QStringLiteral("default.lockmere.tmp")), "half");
    writeBytes(path(QStringLiteral("vaults.json.tmp")), "half");
    writeBytes(path(QStringLiteral("default.lockmere")), "kept");

    const QStringList removed = removeLeftoverTemporaryFiles();
    EXPECT_EQ(removed.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(exportTmp));
    EXPECT_TRUE(QFileInfo::exists(foreignTmp));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("default.lockmere")});

    // A finished export leaves neither its file nor a note behind.
    noteTemporaryFile(exportTmp);
    forgetTemporaryFile(exportTmp);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("default.lockmere")});
}

// A save that fails part-way (the disk full) leaves neither `.tmp` nor `.backup.tmp` behind, with
// hard links (the backup is a second name) and without them (the backup is a copy); the vault
// file is the old one. Leftovers of a process that died mid-save go at the next start.
TEST_F(FileSafetyTest, AFailedSaveLeavesNoTemporaryFile) {
    const test::OnExit restoreLinks{[] { setNoHardLinksForTesting(false); }};
    const QString file = vaultFilePath(QStringLiteral("default"));
    const VaultFile old = sampleFile(QString(8192, u'A'));
    const VaultFile next = sampleFile(QString(16384, u'B'));
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "copies");
        QDir(folder).removeRecursively();
        writeVaultFile(file, old);
        setNoHardLinksForTesting(!hardLinks);
        bool refused = false;
        {
            // Room for the old file but not for the new one; without hard links not even for the
            // backup's copy of the old one. (Nothing is printed while the limit holds.)
            const FileSizeLimit full(hardLinks ? 12000 : 4096);
            try {
                writeVaultFile(file, next);
            } catch (const LocalStorageException&) {
                refused = true;
            }
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(readVaultFile(file)->data, old.data);
        for (const QString& name : entries())
            EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
    }
    setNoHardLinksForTesting(false);

    writeBytes(file + QStringLiteral(".backup.tmp"), "half");
    writeBytes(file + QStringLiteral(".tmp"), "half");
    removeLeftoverTemporaryFiles();
    for (const QString& name : entries())
        EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
    EXPECT_EQ(readVaultFile(file)->data, old.data);
}

// Nothing the writer writes is refused by the reader: an envelope above the reader's limit is
// not written, and the file and its backup stay as they were.
TEST_F(FileSafetyTest, AFileTheReaderWouldRefuseIsNeverWritten) {
    const test::OnExit restoreLimit{[] { setVaultFileLimitForTesting(0); }};
    const QString file = vaultFilePath(QStringLiteral("default"));
    writeVaultFile(file, sampleFile(QStringLiteral("Zmlyc3Q=")));
    const VaultFile atLimit = sampleFile(QString(4096, u'A'));
    const qint64 size = vaultFileUtf8(atLimit).size();

    setVaultFileLimitForTesting(size);
    writeVaultFile(file, atLimit);
    EXPECT_EQ(readVaultFile(file)->data, atLimit.data);  // written at the limit, read back

    setVaultFileLimitForTesting(size - 1);
    const QByteArray fileBefore = readBytes(file);
    const QByteArray backupBefore = readBytes(file + QStringLiteral(".backup"));
    try {
        writeVaultFile(file, sampleFile(QString(4096, u'B')));
        ADD_FAILURE() << "written";
    } catch (const LocalStorageException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Fehler beim Speichern der Tresor-Datei: Der Tresor wäre ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Die Datei bleibt, wie sie war.")))
            << e.message().toStdString();
    }
    EXPECT_EQ(readBytes(file), fileBefore);
    EXPECT_EQ(readBytes(file + QStringLiteral(".backup")), backupBefore);
    EXPECT_EQ(entries(), QStringList({"default.lockmere", "default.lockmere.backup"}));
}

// Rows are written back as they were read as far as the program did not change them: an
// unchanged row whole, a changed one with the text of every field it did not change
// (`createdAt` with its microseconds, a key of a newer version) and the record's form of the
// changed ones, in the record's key order.
TEST_F(FileSafetyTest, FieldsNotChangedAreWrittenBackAsTheyWereRead) {
    const QByteArray kept =
        R"({"id":"default","name":"Standard","createdAt":"2024-05-01T13:45:59.260007","isDefault":true,"future":1})";
    writeBytes(
        path(QStringLiteral("vaults.json")),
        "{\"vaults\":[" + kept +
            R"(,{"id":"b","name":"B","createdAt":"2024-05-01T13:45:59.123456Z","isDefault":false,"later":[1]}]})");
    runTask(VaultRegistry::rename(QStringLiteral("b"), QStringLiteral("Büro")));
    EXPECT_EQ(
        readBytes(path(QStringLiteral("vaults.json"))),
        "{\"vaults\":[" + kept +
            R"(,{"id":"b","name":"Büro","createdAt":"2024-05-01T13:45:59.123456Z","isDefault":false,"later":[1]}]})");

    // Member discovery records a user id: a new key in its place, the rest as read.
    QList<VaultRecord> records = runTask(VaultRegistry::load());
    ASSERT_EQ(records.size(), 2);
    records[0].userId = QStringLiteral("u-1");
    runTask(VaultRegistry::update(records[0]));
    EXPECT_EQ(
        readBytes(path(QStringLiteral("vaults.json"))),
        QByteArray(R"({"vaults":[{"id":"default","name":"Standard","createdAt":"2024-05-01T13:45:59.260007",)"
                   R"("isDefault":true,"userId":"u-1","future":1})") +
            R"(,{"id":"b","name":"Büro","createdAt":"2024-05-01T13:45:59.123456Z","isDefault":false,"later":[1]}]})");

    // A changed date takes the record's form.
    records = runTask(VaultRegistry::load());
    records[1].createdAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    runTask(VaultRegistry::update(records[1]));
    EXPECT_TRUE(
        readBytes(path(QStringLiteral("vaults.json")))
            .endsWith(
                R"({"id":"b","name":"Büro","createdAt":"2025-01-02T03:04:05.006Z","isDefault":false,"later":[1]}]})"));
}

TEST_F(FileSafetyTest, OversizedOrDeeplyNestedFilesAreRefusedNotRead) {
    // A registry that nests deeply counts as missing: the program starts.
    writeBytes(path(QStringLiteral("vaults.json")), "{\"vaults\":" + QByteArray(100000, '[') + "}");
    EXPECT_TRUE(runTask(VaultRegistry::load()).isEmpty());

    const QString file = vaultFilePath(QStringLiteral("default"));
    writeBytes(file, "{\"version\":1,\"encryption\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    try {
        readVaultFile(file);
        ADD_FAILURE() << "read";
    } catch (const LocalStorageException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tresor-Datei ist beschädigt (ungültiges Format)")))
            << e.message().toStdString();
    }
    const QString big = temp.path() + QStringLiteral("/big");
    writeBytes(big, QByteArray(2048, 'x'));
    EXPECT_EQ(readFileBytes(big, 2048).size(), 2048);
    EXPECT_THROW(readFileBytes(big, 2047), std::runtime_error);
}

}  // namespace
}  // namespace lockmere

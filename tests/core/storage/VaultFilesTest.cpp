/*
 * Checks the vault file functions on a real folder: where files go, how a write replaces the
 * former file, which error text a failure gives and what deletion accepts. The write tests get a
 * path from an id, write through the storage functions and compare raw bytes, in places also the
 * folder's whole listing, so that a stray temporary file or an unwanted backup shows. Failures are
 * compared by message, because its prefix tells an empty, an unparsable and an otherwise
 * unreadable file apart.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/storage/VaultFiles.h"

#include "app/platform/Environment.h"
#include "tests/core/storage/StorageFixture.h"
#include "tests/support/Failures.h"

#include <QStandardPaths>

namespace lockmere {
namespace {

class VaultFilesTest : public test::StorageFixture {
protected:
    template <typename F>
    QString storageError(F&& call) {
        return test::messageOf<LocalStorageException>(std::forward<F>(call));
    }
    // A missing file also gives "<no error>", since readVaultFile then returns nullopt instead of
    // throwing. Exceptions of other types pass through and fail the test.
    QString readError(const QString& file) {
        try {
            readVaultFile(file);
        } catch (const LocalStorageException& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }
};

TEST_F(VaultFilesTest, FolderIsLockmereInDocumentsAndIsCreatedWhenAskedFor) {
    // Clears the folder set by the fixture, so that the path is derived from the user's Documents
    // folder.
    Environment::current().vaultFolder = QString();
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", temp.path().toUtf8());
    // Qt looks up a relocated Documents folder in user-dirs.dirs below the config directory. With
    // HOME alone redirected, a config directory set in the environment could still lead out of the
    // temporary directory.
    qputenv("XDG_CONFIG_HOME", (temp.path() + QStringLiteral("/.config")).toUtf8());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folderNow = vaultBaseDirectory();
    const QString defaultPath = defaultVaultFilePath();
    qputenv("HOME", oldHome);
    // An unset variable reads as a null array and has to be unset again; putting it back would
    // leave it set but empty.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

    EXPECT_TRUE(documents.startsWith(temp.path()));
    EXPECT_EQ(folderNow, documents + QStringLiteral("/Lockmere"));
    EXPECT_TRUE(QFileInfo(folderNow).isDir());
    EXPECT_EQ(defaultPath, folderNow + QStringLiteral("/default.lockmere"));
}

TEST_F(VaultFilesTest, FirstWriteHasNoBackupSecondKeepsThePreviousVersion) {
    const QString file = vaultFilePath(QStringLiteral("default"));
    EXPECT_EQ(file, path(QStringLiteral("default.lockmere")));
    // A leftover from an interrupted write is replaced, never read.
    writeBytes(file + QStringLiteral(".tmp"), "half a vault");

    writeVaultFile(file, sampleFile(QStringLiteral("Zmlyc3Q=")));
    // The planted `.tmp` is gone as well, and with no former vault file there is nothing to back
    // up.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("default.lockmere")});
    const QByteArray first = readBytes(file);
    EXPECT_EQ(first, sampleFile(QStringLiteral("Zmlyc3Q=")).serialize().toUtf8());

    writeVaultFile(file, sampleFile(QStringLiteral("c2Vjb25k")));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("default.lockmere"), QStringLiteral("default.lockmere.backup")}));
    // The backup is the first version byte for byte, not a newly serialized one.
    EXPECT_EQ(readBytes(file + QStringLiteral(".backup")), first);
    EXPECT_EQ(readVaultFile(file), sampleFile(QStringLiteral("c2Vjb25k")));
    EXPECT_TRUE(vaultFileExists(file));
}

TEST_F(VaultFilesTest, FailedWriteLeavesTheOldFileIntact) {
    const QString file = vaultFilePath(QStringLiteral("lq2x9k1a"));
    writeVaultFile(file, sampleFile(QStringLiteral("b2xk")));
    const QByteArray old = readBytes(file);
    // A folder where the temporary file must go makes the write fail (permission bits do not
    // stop root, this does).
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral(".tmp")));

    const QString error = storageError([&] { writeVaultFile(file, sampleFile(QStringLiteral("bmV3"))); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Fehler beim Speichern der Tresor-Datei: "))) << error.toStdString();
    EXPECT_EQ(readBytes(file), old);

    // The folder at `.tmp` is still in the way, so the write without a backup must fail too, with
    // the same prefix and the old file untouched.
    const QString noBackupError = storageError([&] { writeVaultFileNoBackup(file, QStringLiteral("{}")); });
    EXPECT_TRUE(noBackupError.startsWith(QStringLiteral("Fehler beim Speichern der Tresor-Datei: ")));
    EXPECT_EQ(readBytes(file), old);
}

TEST_F(VaultFilesTest, NoBackupWriteStoresTheTextAsItIs) {
    const QString file = vaultFilePath(QStringLiteral("lq2x9k1b"));
    const QString text = QStringLiteral(R"({"version":2,"shared":true,"encryption":{"iv":"x","tag":"y"},"data":""})");
    writeVaultFileNoBackup(file, text);
    // Only the second write finds a file it could have backed up; the listing below shows that it
    // did not.
    writeVaultFileNoBackup(file, text);
    EXPECT_EQ(readBytes(file), text.toUtf8());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("lq2x9k1b.lockmere")});
}

TEST_F(VaultFilesTest, ReadReportsEachKindOfDamageWithItsText) {
    // A missing file is no error: the caller gets nullopt, as for a vault not yet written.
    EXPECT_EQ(readVaultFile(path(QStringLiteral("missing.lockmere"))), std::nullopt);

    const QString damaged = QStringLiteral("Tresor-Datei ist beschädigt (ungültiges Format): ");
    const QString readFailed = QStringLiteral("Fehler beim Lesen der Tresor-Datei: ");
    struct Case {
        const char* name;
        QByteArray content;
        QString prefix;
    };
    // Text that does not parse counts as damaged, while valid JSON of the wrong shape is a read
    // failure: an array, no encryption object, a version given as a string. In the utf8 case 0xC3
    // opens a two-byte sequence, but 0x28 is no continuation byte, so the text is not valid UTF-8.
    const Case cases[] = {
        {"empty.lockmere", "", QStringLiteral("Tresor-Datei ist leer: ")},
        {"blank.lockmere", " \n\t\r\n ", QStringLiteral("Tresor-Datei ist leer: ")},
        {"text.lockmere", "not json", damaged},
        {"cut.lockmere", R"({"version":1,"encryption":{"iv":"a")", damaged},
        {"utf8.lockmere", "{\"data\":\"\xC3\x28\"}", damaged},
        {"array.lockmere", "[1,2]", readFailed},
        {"noenc.lockmere", R"({"version":1,"data":"x"})", readFailed},
        {"type.lockmere", R"({"version":"1","encryption":{"iv":"a","tag":"b"},"data":"x"})", readFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        writeBytes(file, c.content);
        const QString error = readError(file);
        EXPECT_TRUE(error.startsWith(c.prefix)) << error.toStdString();
        // For an empty file the message is exactly the prefix and the path. The other messages are
        // checked by prefix only.
        if (c.prefix.endsWith(QStringLiteral("leer: "))) {
            EXPECT_EQ(error, c.prefix + file);
        }
    }

    // A folder in place of the file cannot be read.
    const QString folderInstead = path(QStringLiteral("dir.lockmere"));
    // The path exists, so this must be reported as an error and not as a missing file.
    ASSERT_TRUE(QDir().mkpath(folderInstead));
    EXPECT_TRUE(readError(folderInstead).startsWith(readFailed));
}

TEST_F(VaultFilesTest, DeletesFileAndBackupButOnlyOfVaultIds) {
    const QString file = vaultFilePath(QStringLiteral("lq2x9k1a"));
    // The second write creates the backup, so that the deletion has both files to remove.
    writeVaultFile(file, sampleFile(QStringLiteral("YQ==")));
    writeVaultFile(file, sampleFile(QStringLiteral("Yg==")));
    deleteVaultFiles(file);
    EXPECT_TRUE(entries().isEmpty());
    // Nothing left to delete is fine.
    deleteVaultFiles(file);

    // Ids name files: anything but "default" and base-36 text is refused before it reaches a path.
    const char* hostileIds[] = {"../x", "/", "", "..", "a/b", "A1", "x.lockmere", "abc def", "12345678901234", "é"};
    // The 14 digits are refused for their length alone, as digits are allowed in an id; "A1" is
    // refused for its capital letter.
    for (const char* id : hostileIds) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(isValidVaultId(QString::fromUtf8(id)));
        EXPECT_THROW(vaultFilePath(QString::fromUtf8(id)), LocalStorageException);
    }
    for (const char* id : {"default", "lq2x9k1a", "0", "zzzzzzzzzzzzz"})
        EXPECT_TRUE(isValidVaultId(QString::fromLatin1(id))) << id;

    // The deletion itself accepts only `<id>.lockmere`.
    const QString outside = temp.path() + QStringLiteral("/Documents/notes.txt");
    writeBytes(outside, "keep me");
    writeBytes(outside + QStringLiteral(".backup"), "keep me too");
    // One target per rule: a wrong suffix, then "..lockmere", which leaves "." as the id once
    // `.lockmere` is taken off, then an id in capitals.
    for (const QString& target : {outside, temp.path() + QStringLiteral("/Documents/..lockmere"),
                                  temp.path() + QStringLiteral("/Documents/UP.lockmere")}) {
        EXPECT_EQ(storageError([&] { deleteVaultFiles(target); }), QStringLiteral("Ungültige Tresor-ID."))
            << target.toStdString();
    }
    // The refusal must come before anything is removed, so both files are still whole.
    EXPECT_EQ(readBytes(outside), "keep me");
    EXPECT_EQ(readBytes(outside + QStringLiteral(".backup")), "keep me too");
}

}  // namespace
}  // namespace lockmere

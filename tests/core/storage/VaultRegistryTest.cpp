/*
 * Runs the vault registry against real files in a temporary folder and checks both the returned
 * records and the bytes of vaults.json. Calls are coroutines, run to their end by runTask(), or by
 * storageError() when a refusal message is expected. The fixture's clock nowMs moves only when a
 * test moves it, because vault ids, creation times and the names of files set aside are derived
 * from it. Where a call must be refused, the tests compare the registry's bytes before and after
 * to show that nothing was written.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultRegistry.h"

#include "tests/core/storage/StorageFixture.h"
#include "tests/support/Failures.h"
#include "tests/support/TestSupport.h"

namespace lockmere {
namespace {

using test::runTask;

class VaultRegistryTest : public test::StorageFixture {
protected:
    QString registryPath() const { return path(QStringLiteral("vaults.json")); }

    // Fixes the exception type so that the tests compare only the message. The task is moved on
    // because a QCoro task cannot be copied.
    template <typename T>
    QString storageError(QCoro::Task<T>&& task) {
        return test::messageOf<LocalStorageException>(std::move(task));
    }

    // Reloads from disk and marks the default vault with a star, as in "a*", "b", so one
    // comparison covers order, membership and who is the default.
    QStringList ids() {
        QStringList result;
        for (const VaultRecord& r : runTask(VaultRegistry::load()))
            result << r.id + (r.isDefault ? QStringLiteral("*") : QString());
        return result;
    }

    // Adds vaults one millisecond apart.
    QList<VaultRecord> addVaults(int count) {
        QList<VaultRecord> added;
        for (int i = 0; i < count; ++i) {
            added << runTask(VaultRegistry::add(QStringLiteral("Tresor %1").arg(i + 1)));
            // Gives each vault an id straight from the clock instead of one shifted to avoid a
            // clash. Afterwards nowMs is one past the last vault's time.
            ++nowMs;
        }
        return added;
    }

    void writeVault(const QString& id) {
        // The first write has no earlier file to keep; the second one does, which is why two are
        // needed.
        writeVaultFile(vaultFilePath(id), sampleFile(QStringLiteral("YQ==")));
        writeVaultFile(vaultFilePath(id), sampleFile(QStringLiteral("Yg==")));  // and a .backup
    }
};

TEST_F(VaultRegistryTest, EmptyFolderLoadsEmptyAndWritesNothing) {
    EXPECT_TRUE(runTask(VaultRegistry::load()).isEmpty());
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(VaultRegistryTest, LoneDefaultVaultFileIsAdopted) {
    // The content is no usable vault: adoption goes by the file being there, not by what it holds.
    writeBytes(path(QStringLiteral("default.lockmere")), "{}");
    const QList<VaultRecord> records = runTask(VaultRegistry::load());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].id, QStringLiteral("default"));
    EXPECT_EQ(records[0].name, QStringLiteral("Standard"));
    EXPECT_TRUE(records[0].isDefault);
    EXPECT_EQ(records[0].createdAt, QDateTime::fromMSecsSinceEpoch(nowMs));
    // Adoption happens during load(), yet it writes the registry at once. The exact bytes fix the
    // outer "vaults" array and the key order.
    EXPECT_EQ(readBytes(registryPath()), QByteArray(R"({"vaults":[{"id":"default","name":"Standard","createdAt":")") +
                                             records[0].createdAt.toString(Qt::ISODateWithMs).toUtf8() +
                                             R"(","isDefault":true}]})");
    // This load finds a registry, so it must return the same single record and not adopt the file
    // again.
    EXPECT_EQ(runTask(VaultRegistry::load()), records);
}

TEST_F(VaultRegistryTest, AddGivesBase36IdsDefaultOnlyToTheFirstAndStopsAtTen) {
    const QList<VaultRecord> added = addVaults(10);
    // The id is the creation time in milliseconds, written in base 36.
    EXPECT_EQ(added[0].id, QString::number(1714563910123, 36));
    EXPECT_TRUE(added[0].isDefault);
    EXPECT_FALSE(added[1].isDefault);
    EXPECT_EQ(runTask(VaultRegistry::load()), added);

    const QByteArray before = readBytes(registryPath());
    // The limit is checked before anything is written, so the tenth vault is accepted and the
    // eleventh leaves the file as it was.
    EXPECT_EQ(storageError(VaultRegistry::add(QStringLiteral("Elf"))), QStringLiteral("Maximal 10 Tresore erlaubt."));
    EXPECT_EQ(readBytes(registryPath()), before);
}

TEST_F(VaultRegistryTest, NamesAreTrimmedAndMustHaveOneToFiftyCharacters) {
    const QString tooLong = QString(51, QLatin1Char('x'));
    const QString lengthError = QStringLiteral("Tresor-Name muss 1-50 Zeichen lang sein.");
    struct Case {
        QString name;
        QString stored;  // empty: refused
    };
    // Length counts after trimming: "  Büro \t" is stored as four characters, while three spaces
    // shrink to nothing and are refused like an empty name.
    const Case cases[] = {
        {QStringLiteral("A"), QStringLiteral("A")},
        {QString(50, QLatin1Char('x')), QString(50, QLatin1Char('x'))},
        {QStringLiteral("  Büro \t"), QStringLiteral("Büro")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {tooLong, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ++nowMs;
        if (c.stored.isEmpty()) {
            EXPECT_EQ(storageError(VaultRegistry::add(c.name)), lengthError);
        } else {
            EXPECT_EQ(runTask(VaultRegistry::add(c.name)).name, c.stored);
        }
    }
    // Three of the six names were accepted: "A", the one of 50 characters and "Büro".
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), 3);

    const QString id = runTask(VaultRegistry::load()).first().id;
    const QByteArray before = readBytes(registryPath());
    // Renaming obeys the same length rule as adding, and an unknown id is an error; neither
    // touches the file.
    EXPECT_EQ(storageError(VaultRegistry::rename(id, tooLong)), lengthError);
    EXPECT_EQ(storageError(VaultRegistry::rename(QStringLiteral("nope"), QStringLiteral("B"))),
              QStringLiteral("Tresor nicht gefunden."));
    EXPECT_EQ(readBytes(registryPath()), before);
    runTask(VaultRegistry::rename(id, QStringLiteral("  Neu ")));
    EXPECT_EQ(runTask(VaultRegistry::load()).first().name, QStringLiteral("Neu"));
}

TEST_F(VaultRegistryTest, AddsInTheSameMillisecondGetDistinctIds) {
    // A braced list is evaluated from left to right, so A, B and C are added in that order, which
    // the ids below depend on.
    const QList<VaultRecord> first = {runTask(VaultRegistry::add(QStringLiteral("A"))),
                                      runTask(VaultRegistry::add(QStringLiteral("B"))),
                                      runTask(VaultRegistry::add(QStringLiteral("C")))};
    // The clock stands still here. B finds the first id taken and uses the next millisecond; C
    // finds two taken and uses the one after.
    EXPECT_EQ(first[0].id, QString::number(nowMs, 36));
    EXPECT_EQ(first[1].id, QString::number(nowMs + 1, 36));
    EXPECT_EQ(first[2].id, QString::number(nowMs + 2, 36));
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), 3);
}

TEST_F(VaultRegistryTest, RemoveDeletesFilesAndPassesTheDefaultOn) {
    const QList<VaultRecord> added = addVaults(3);
    for (const VaultRecord& r : added)
        writeVault(r.id);

    // The removed vault was the default, so the first remaining one inherits the flag; a registry
    // with vaults keeps a default.
    runTask(VaultRegistry::remove(added[0].id));
    EXPECT_EQ(ids(), (QStringList{added[1].id + QStringLiteral("*"), added[2].id}));
    EXPECT_FALSE(QFile::exists(vaultFilePath(added[0].id)));
    EXPECT_FALSE(QFile::exists(vaultFilePath(added[0].id) + QStringLiteral(".backup")));
    EXPECT_TRUE(QFile::exists(vaultFilePath(added[1].id) + QStringLiteral(".backup")));

    // Removing a vault that is not the default leaves the flag where it is.
    runTask(VaultRegistry::remove(added[2].id));
    EXPECT_EQ(ids(), QStringList{added[1].id + QStringLiteral("*")});

    // The last vault stays, with its files; an unknown id is "not found" even then.
    const QByteArray before = readBytes(registryPath());
    EXPECT_EQ(storageError(VaultRegistry::remove(added[1].id)),
              QStringLiteral("Der letzte Tresor kann nicht gelöscht werden."));
    EXPECT_EQ(storageError(VaultRegistry::remove(QStringLiteral("nope"))), QStringLiteral("Tresor nicht gefunden."));
    EXPECT_TRUE(QFile::exists(vaultFilePath(added[1].id)));
    EXPECT_EQ(readBytes(registryPath()), before);
}

TEST_F(VaultRegistryTest, UpdateReplacesTheRecordWithTheSameId) {
    QList<VaultRecord> added = addVaults(2);
    VaultRecord changed = added[1];
    changed.isShared = true;
    changed.role = QStringLiteral("viewer");
    changed.userId = QStringLiteral("u-1");
    runTask(VaultRegistry::update(changed));
    // The changed record keeps its place in the list and its neighbour is untouched.
    EXPECT_EQ(runTask(VaultRegistry::load()), (QList<VaultRecord>{added[0], changed}));

    changed.id = QStringLiteral("nope");
    EXPECT_EQ(storageError(VaultRegistry::update(changed)), QStringLiteral("Tresor nicht gefunden."));

    // save() replaces the whole list with what it is given. The record left here is not the
    // default, and neither save() nor load() makes it so.
    runTask(VaultRegistry::save({added[1]}));
    EXPECT_EQ(runTask(VaultRegistry::load()), QList<VaultRecord>{added[1]});
}

TEST_F(VaultRegistryTest, HostileIdFromASyncedRegistryDeletesNothing) {
    const QList<VaultRecord> added = addVaults(1);
    VaultRecord hostile = added[0];
    // Appended to the vault folder, this id leads to a file one level above it. save() stores the
    // id as given, so remove() has to refuse it before deleting.
    hostile.id = QStringLiteral("../victim");
    hostile.isDefault = false;
    // Two records are saved so that the refusal cannot come from the rule about the last vault.
    runTask(VaultRegistry::save({added[0], hostile}));
    const QString victim = temp.path() + QStringLiteral("/Documents/victim.lockmere");
    writeBytes(victim, "someone else's file");
    const QByteArray before = readBytes(registryPath());

    EXPECT_EQ(storageError(VaultRegistry::remove(hostile.id)), QStringLiteral("Ungültige Tresor-ID."));
    EXPECT_EQ(readBytes(victim), "someone else's file");
    EXPECT_EQ(readBytes(registryPath()), before);
}

TEST_F(VaultRegistryTest, UnreadableRegistryIsKeptAsideBeforeAnyWrite) {
    const QByteArray broken = R"({"vaults":[{"id":"a1","name":"Arbeit","createdAt":"2024-05-01T10:00:00.000",)";
    const QByteArray oneBadRecord = R"({"vaults":[{"id":"a1","name":"Arbeit","createdAt":"2024-05-01T10:00:00.000"},)"
                                    R"({"id":"b2","name":7,"createdAt":"2024-05-01T10:00:00.000"}]})";
    // The four contents are JSON cut off midway, valid JSON with one bad record, bytes that are
    // not UTF-8, and an empty file. One bad record makes the whole registry unreadable; loading
    // only the good ones would lose the bad one at the next write.
    for (const QByteArray& content : {broken, oneBadRecord, QByteArray("\xff\xfe"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        QDir(folder).removeRecursively();
        writeBytes(registryPath(), content);

        // Read alone: treated as missing, and the file stays where it is.
        EXPECT_TRUE(runTask(VaultRegistry::load()).isEmpty());
        EXPECT_EQ(readBytes(registryPath()), content);

        // The first write moves it aside under a new name, then writes the new registry.
        ++nowMs;
        const VaultRecord added = runTask(VaultRegistry::add(QStringLiteral("Neu")));
        const QString aside = path(QStringLiteral("vaults.json.unreadable-%1").arg(nowMs));
        EXPECT_EQ(readBytes(aside), content);
        EXPECT_EQ(runTask(VaultRegistry::load()), QList<VaultRecord>{added});
    }

    // Also when the load adopts a lone default vault file (which writes the registry).
    QDir(folder).removeRecursively();
    writeBytes(registryPath(), broken);
    // The name for the current time is already taken, so the broken registry must go to the next
    // number, nowMs + 1, without overwriting the older file.
    writeBytes(registryPath() + QStringLiteral(".unreadable-%1").arg(nowMs), "an older one");
    writeBytes(path(QStringLiteral("default.lockmere")), "{}");
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), 1);
    EXPECT_EQ(readBytes(registryPath() + QStringLiteral(".unreadable-%1").arg(nowMs)), "an older one");
    EXPECT_EQ(readBytes(registryPath() + QStringLiteral(".unreadable-%1").arg(nowMs + 1)), broken);
}

TEST_F(VaultRegistryTest, ReadModifyWritesWaitForTheRegistryLock) {
    // The lock is awaited, so a coroutine has to take it. The lambda captures nothing, so the
    // coroutine does not depend on the closure's lifetime.
    auto takeLock = []() -> QCoro::Task<AsyncMutex::Guard> { co_return co_await VaultRegistry::lock().lock(); };
    AsyncMutex::Guard held = runTask(takeLock());

    // A QCoro task starts when called, so add() runs up to the held lock and waits there. Draining
    // the events gives it the chance to go on if it wrongly could.
    auto pending = VaultRegistry::add(QStringLiteral("Wartet"));
    test::drainEvents();
    EXPECT_FALSE(QFile::exists(registryPath()));
    // The plain load does not take the lock.
    EXPECT_TRUE(runTask(VaultRegistry::load()).isEmpty());

    // Must come before the pending task is run to its end, which would otherwise wait forever for
    // this guard.
    held.unlock();
    EXPECT_EQ(runTask(std::move(pending)).name, QStringLiteral("Wartet"));
    EXPECT_TRUE(QFile::exists(registryPath()));
    EXPECT_FALSE(VaultRegistry::lock().isLocked());
}

}  // namespace
}  // namespace lockmere

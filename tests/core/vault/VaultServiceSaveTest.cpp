/*
 * Exercises how VaultService saves an open vault: the order of queued changes, the form and stamps
 * of the written file, the signals sent, and what is left after a refused save. Most tests unlock
 * a one-vault setup through the fixture, change it through the service, then read the file back
 * and decrypt it with the password, so memory and disk are checked apart from each other. The
 * ordering tests first block the service's queue with a gate, start further operations behind it,
 * and complete the gate before running the tasks to their end. Running a task that waits on the
 * gate before completing it would have nothing to wake it.
 */
#include "tests/core/vault/VaultFixtures.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultText.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "tests/support/Failures.h"
#include "tests/support/Overrides.h"

#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Queues an operation that holds the queue until `gate` completes.
QCoro::Task<void> holdQueue(VaultService& service, std::shared_ptr<Completion> gate, QStringList& log) {
    // The closure shares ownership of the gate but holds the log by reference, so the caller's
    // list has to outlive the task.
    QCoro::Task<void> held = service.mutationQueue<void>([gate, &log]() -> QCoro::Task<void> {
        log.append("hold:start");
        co_await *gate;
        log.append("hold:end");
    });
    // Awaiting the queued task here ties the returned task to it: once the caller has run that to
    // its end, "hold:end" is in the log.
    co_await held;
}

}  // namespace

class VaultServiceSave : public VaultServiceTest {
protected:
    // Installs a single record, "default", whose file opens with "geheim", and leaves the service
    // unlocked. Call it before touching service->data(). Signal handlers connected earlier also
    // see the unlock.
    void unlockPersonal(const QStringList& titles = {"A"}) {
        installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles(titles))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("geheim"));
    }
    // Reads and decrypts the file again on each call, without asking the service, so a change that
    // only reached memory does not show here. It works as long as the file opens with "geheim".
    VaultData onDisk() { return decryptWithPassword(fileOnDisk("default"), "geheim"); }
};

TEST_F(VaultServiceSave, QueuedOperationsRunInOrderAndGoOnAfterAFailure) {
    unlockPersonal();
    QStringList log;
    auto gate = std::make_shared<Completion>();
    auto held = holdQueue(*service, gate, log);

    // QCoro tasks start when they are called, so these three line up behind the held operation in
    // this order, before any of them is run to its end.
    auto failing = service->updateEntry(VaultEntry::create({.id = QString("unknown"), .title = "X"}));
    auto adding = service->addEntry(VaultEntry::create({.title = "B"}));
    auto second = service->mutationQueue<int>([&log]() -> QCoro::Task<int> {
        log.append("last");
        co_return 7;
    });
    // Gives the event loop a chance to run whatever is ready; an operation that slipped past the
    // gate would show in the log or the file.
    test::drainEvents();
    EXPECT_EQ(log, QStringList({"hold:start"}));  // everything waits behind the held operation
    EXPECT_EQ(titlesOf(onDisk()), QStringList({"A"}));

    gate->complete();
    runTask(std::move(held));
    // The exception stays in the task of the failed update and surfaces only when that task is
    // collected. The queue carries on, so adding B and the operation returning 7 still succeed.
    EXPECT_EQ(failureOf(std::move(failing)), "Eintrag nicht gefunden: unknown");
    EXPECT_EQ(runTask(std::move(adding)).title, "B");
    EXPECT_EQ(runTask(std::move(second)), 7);
    EXPECT_EQ(log, QStringList({"hold:start", "hold:end", "last"}));
    EXPECT_EQ(titlesOf(onDisk()), QStringList({"A", "B"}));
}

TEST_F(VaultServiceSave, AnOperationQueuedBeforeALockFailsWhenItsTurnComes) {
    unlockPersonal();
    QStringList log;
    auto gate = std::make_shared<Completion>();
    auto held = holdQueue(*service, gate, log);
    auto adding = service->addEntry(VaultEntry::create({.title = "B"}));

    // Locking does not go through the queue: it takes effect while the gate is still closed. The
    // addition was accepted when the vault was open, so it can only fail by checking the lock
    // again at its turn.
    service->lockAll();
    gate->complete();
    runTask(std::move(held));
    EXPECT_EQ(failureOf(std::move(adding)), "Tresor ist gesperrt.");
    // No entry "x" exists, yet the lock is what gets reported, so that check comes before the
    // lookup.
    EXPECT_EQ(failureOf(service->deleteEntry("x")), "Tresor ist gesperrt.");
    EXPECT_EQ(failureOf(service->addEntries({VaultEntry::create({.title = "C"})})), "Tresor ist gesperrt.");
    EXPECT_EQ(failureOf(service->setCategories({"C"})), "Tresor ist gesperrt.");
    EXPECT_EQ(failureOf(service->restoreEntry("default", VaultEntry::create({.title = "C"}))), "Tresor ist gesperrt.");

    // These calls return no task and throw directly, hence the try block in place of failureOf.
    for (auto operation :
         std::vector<std::function<void()>>{[&] { service->updateSettings(VaultSettings::create()); },
                                            [&] {
                                                service->addGeneratorHistory(GeneratorHistoryItem{"pw", 1, 2, "a"});
                                            },
                                            [&] { service->clearGeneratorHistory(); }}) {
        try {
            operation();
            ADD_FAILURE() << "operation did not fail";
        } catch (const VaultServiceException& e) {
            EXPECT_EQ(e.message(), "Tresor ist gesperrt.");
        }
    }
    EXPECT_EQ(titlesOf(onDisk()), QStringList({"A"}));
}

TEST_F(VaultServiceSave, SettingsSaveDuringAQueuedEntrySaveKeepsBothChangesOnDisk) {
    unlockPersonal();
    QStringList log;
    auto gate = std::make_shared<Completion>();
    auto held = holdQueue(*service, gate, log);
    auto adding = service->addEntry(VaultEntry::create({.title = "B"}));

    // This copy is taken while B is still waiting. The entry save that runs later must build on
    // the settings held by then; building on those from when it was queued would put the old
    // autoLockMinutes back over the 7.
    VaultSettings settings = service->data()->settings;
    settings.autoLockMinutes = 7;
    service->updateSettings(settings);  // outside the queue, while the entry change waits
    gate->complete();
    runTask(std::move(held));
    runTask(std::move(adding));

    const VaultData stored = onDisk();
    EXPECT_EQ(titlesOf(stored), QStringList({"A", "B"}));
    EXPECT_EQ(stored.settings.autoLockMinutes, 7);
}

TEST_F(VaultServiceSave, CategoryGeneratorAndRestoreChangesWaitTheirTurnInTheQueue) {
    unlockPersonal();
    QStringList log;
    auto gate = std::make_shared<Completion>();
    auto held = holdQueue(*service, gate, log);
    // Taken before anything is queued, to compare with the payload while the gate is closed. The
    // new generator length, 31, differs from the 20 in place, so an early change would be noticed.
    const QStringList categoriesBefore = service->data()->categories;
    GeneratorConfig generator = service->data()->settings.defaultGenerator;
    generator.length = 31;

    auto adding = service->addEntry(VaultEntry::create({.title = "B"}));
    auto categories = service->setCategories({"Reisen"});
    auto generatorChange = service->setDefaultGenerator("default", generator);
    auto restoring = service->restoreEntry("default", VaultEntry::create({.title = "R"}));
    // "b" is not the open vault. The call is still queued like the others and is refused only at
    // its turn, without disturbing the changes before it.
    auto restoringElsewhere = service->restoreEntry("b", VaultEntry::create({.title = "X"}));
    // Nothing reaches the payload while an earlier operation holds the queue.
    EXPECT_EQ(service->data()->categories, categoriesBefore);
    EXPECT_EQ(service->data()->settings.defaultGenerator.length, 20);
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A"}));

    gate->complete();
    runTask(std::move(held));
    runTask(std::move(adding));
    runTask(std::move(categories));
    runTask(std::move(generatorChange));
    runTask(std::move(restoring));
    EXPECT_EQ(failureOf(std::move(restoringElsewhere)), "Der Tresor des Eintrags ist nicht mehr geöffnet.");
    // In queue order: the generator settings, saved by nothing of their own, went out with the
    // restore's save.
    const VaultData stored = onDisk();
    EXPECT_EQ(titlesOf(stored), QStringList({"A", "B", "R"}));
    EXPECT_EQ(stored.categories, QStringList({"Reisen"}));
    EXPECT_EQ(stored.settings.defaultGenerator, generator);

    // Generator settings of a vault that is no longer the current one change nothing.
    GeneratorConfig other = generator;
    other.length = 40;
    // Unlike the restore into "b" above, which fails, this completes without an error and simply
    // leaves the length at 31 instead of 40.
    runTask(service->setDefaultGenerator("b", other));
    EXPECT_EQ(service->data()->settings.defaultGenerator, generator);
}

TEST_F(VaultServiceSave, EntryOperationsChangeTheFileAndNotify) {
    unlockPersonal({"A", "B", "A2"});
    QSignalSpy changed(service.get(), &VaultService::changed);
    int saved = 0;
    QObject::connect(service.get(), &VaultService::saved, [&] { ++saved; });
    const QString idOfB = service->data()->entries[1].id;

    // The copy keeps the id of B, by which updateEntry finds the entry to replace; only the title
    // differs.
    VaultEntry renamed = service->data()->entries[1];
    renamed.title = "B neu";
    runTask(service->updateEntry(renamed));
    runTask(service->deleteEntry(service->data()->entries[0].id));
    EXPECT_EQ(runTask(service->addEntries({VaultEntry::create({.title = "C"}), VaultEntry::create({.title = "D"})})),
              2);
    // From A, B, A2: the rename gives "B neu" in the same place, deleting index 0 removes A, and
    // the bulk addition appends C and D.
    EXPECT_EQ(titlesOf(onDisk()), QStringList({"B neu", "A2", "C", "D"}));
    EXPECT_EQ(onDisk().entries[0].id, idOfB);
    // One signal per operation, not per entry: update, delete, and one addition of two entries
    // make three.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(saved, 3);

    // Changes that change nothing write nothing.
    const VaultFile before = fileOnDisk("default");
    EXPECT_EQ(runTask(service->addEntries({})), 0);
    EXPECT_EQ(failureOf(service->updateEntry(VaultEntry::create({.id = QString("nope"), .title = "N"}))),
              "Eintrag nicht gefunden: nope");
    EXPECT_EQ(fileOnDisk("default"), before);
    EXPECT_EQ(saved, 3);
}

// More entries added at once than the vault holds (an import): they follow the held ones in
// their order, and a list the caller still shares is left as it was.
TEST_F(VaultServiceSave, ManyAddedEntriesFollowTheHeldOnesInOrder) {
    unlockPersonal({"A", "B"});
    QList<VaultEntry> added;
    for (const char* title : {"C", "D", "E", "F", "G"})
        added.append(VaultEntry::create({.title = title}));
    // QList shares its storage between copies, so a service that moved entries out of the list it
    // was given without detaching would empty this copy too.
    const QList<VaultEntry> callersCopy = added;
    EXPECT_EQ(runTask(service->addEntries(added)), 5);
    const QStringList expected{"A", "B", "C", "D", "E", "F", "G"};
    EXPECT_EQ(titlesOf(*service->data()), expected);
    EXPECT_EQ(titlesOf(onDisk()), expected);
    EXPECT_EQ(titlesOf(VaultData::create({.entries = callersCopy})), QStringList({"C", "D", "E", "F", "G"}));
}

TEST_F(VaultServiceSave, EverySaveCarriesANewTimeTheDeviceIdAndAChecksum) {
    unlockPersonal();
    // A fixed clock makes the saved time exact. It is reset as soon as the file has been read.
    Environment::current().clock = [] { return qint64(1'700'000'000'000); };
    service->saveAndNotify();
    const VaultFile file = fileOnDisk("default");
    Environment::current().clock = {};
    EXPECT_EQ(file.sync.lastModified, 1'700'000'000'000);
    EXPECT_EQ(file.sync.deviceId, service->deviceId());
    // The checksum covers the encoded plain payload, not the encrypted text in the file.
    EXPECT_EQ(file.sync.checksum, sha256Base64(service->data()->encode()));
    // Another service instance gets a device id of its own.
    EXPECT_NE(VaultService().deviceId(), service->deviceId());
}

TEST_F(VaultServiceSave, GeneratorHistoryKeepsTheTwentyNewest) {
    unlockPersonal();
    // With 21 items, pw1 to pw21, and room for 20, pw1 drops out. The newest comes first, so the
    // list runs from pw21 down to pw2.
    for (int i = 1; i <= 21; ++i)
        service->addGeneratorHistory(GeneratorHistoryItem{QString("pw%1").arg(i), i, 4, "a"});
    // Binding a reference to a member of the temporary VaultData keeps the whole object alive
    // until the end of the scope.
    const auto& history = onDisk().settings.generatorHistory;
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first().password, "pw21");
    EXPECT_EQ(history.last().password, "pw2");

    const VaultFile before = fileOnDisk("default");
    // An item with an empty password is ignored and does not cause a write.
    service->addGeneratorHistory(GeneratorHistoryItem{"", 99, 0, "a"});
    EXPECT_EQ(fileOnDisk("default"), before);
    service->clearGeneratorHistory();
    EXPECT_TRUE(onDisk().settings.generatorHistory.isEmpty());
}

TEST_F(VaultServiceSave, SavedFormsKeepEveryVaultOpenable) {
    struct Case {
        const char* name;
        VaultFile file;
        std::optional<QString> userId;
        bool flagSharedOnDisk;  // rewrite the stored text as version 2 with "shared": true, no members
        // These last three describe the file expected after the save, not the one installed: the
        // flagged case starts as version 2 and must come out as version 1 with its kdf.
        int version;
        bool shared;
        bool hasKdf;
    };
    VaultFile withRecovery = personalFile("geheim", dataWithTitles({"A"}));
    withRecovery.setRecoveryKey(EncryptedBlob{"cmVj", "aXY=", "dGFn"}, minimumKdf());
    const std::vector<Case> cases = {
        {"personal", personalFile("geheim", dataWithTitles({"A"})), std::nullopt, false, 1, false, true},
        {"shared with members", sharedFile({{"u1", "anders"}, {"u2", "geheim"}}, dataWithTitles({"A"})), QString("u2"),
         false, 2, true, false},
        // A version-2 file flagged shared but without member slots opens through its personal
        // slot; written in the shared form it would lose every slot.
        {"shared flag without members", personalFile("geheim", dataWithTitles({"A"})), std::nullopt, true, 1, false,
         true},
        {"personal with recovery block", withRecovery, std::nullopt, false, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installVaults({{makeRecord("default", true, c.userId), c.file}});
        if (c.flagSharedOnDisk) {
            Json text = json::parseObject(c.file.serialize());
            text["version"] = 2;
            text["shared"] = true;
            writeVaultFileNoBackup(vaultFilePath("default"), json::dumpText(text));
        }
        {
            // A service separate from the fixture's, gone at the end of the block, so the checks
            // below rest on the file alone.
            VaultService vault;
            runTask(vault.initialize());
            runTask(vault.unlockWithPassword("geheim"));
            runTask(vault.addEntry(VaultEntry::create({.title = "B"})));
        }
        const VaultFile saved = fileOnDisk("default");
        EXPECT_EQ(saved.version, c.version);
        EXPECT_EQ(saved.isSharedForm(), c.shared);
        EXPECT_EQ(saved.kdf.has_value(), c.hasKdf);
        if (c.shared) {
            EXPECT_EQ(saved.members, c.file.members);
        }
        EXPECT_EQ(saved.hasRecoverySlot(), c.file.hasRecoverySlot());
        if (c.file.hasRecoverySlot()) {
            EXPECT_EQ(saved.recoveryWrappedVaultKey, c.file.recoveryWrappedVaultKey);
        }

        // A fresh instance has nothing in memory, so it can only show A and B if the saved file
        // still has a slot that "geheim" opens.
        VaultService reopened;
        runTask(reopened.initialize());
        runTask(reopened.unlockWithPassword("geheim"));
        EXPECT_EQ(titlesOf(*reopened.data()), QStringList({"A", "B"}));
    }
}

// The fixture's service is not unlocked here, and save throws directly with a message other than
// the one queued operations give.
TEST_F(VaultServiceSave, SaveNeedsAnUnlockedVault) {
    try {
        service->save();
        ADD_FAILURE() << "save did not fail";
    } catch (const VaultServiceException& e) {
        EXPECT_EQ(e.message(), "Tresor kann nicht gespeichert werden: Nicht entsperrt.");
    }
}

TEST_F(VaultServiceSave, AnnouncesUnlockSaveAndLockWithTheVaultId) {
    QStringList events;
    QObject::connect(service.get(), &VaultService::unlocked, [&](const QString& id) { events << "unlocked:" + id; });
    QObject::connect(service.get(), &VaultService::saved, [&](const QString& id) { events << "saved:" + id; });
    QObject::connect(service.get(), &VaultService::locked, [&](const QString& id) { events << "locked:" + id; });
    unlockPersonal({"A", "B"});
    runTask(service->addEntry(VaultEntry::create({.title = "C"})));
    // Passing the settings back unchanged still saves, which accounts for the second
    // "saved:default"; an empty addEntries, by contrast, writes nothing.
    service->updateSettings(service->data()->settings);
    service->lockCurrentVault();
    EXPECT_EQ(events, QStringList({"unlocked:default", "saved:default", "saved:default", "locked:default"}));

    // A refused save announces nothing.
    events.clear();
    EXPECT_THROW(service->save(), VaultServiceException);
    EXPECT_TRUE(events.isEmpty());
}

// A save whose file the reader would refuse fails with a clear message; the file stays as it was,
// and entries added in bulk (an import) are not kept in the open vault either.
TEST_F(VaultServiceSave, ASaveTooLargeForTheReaderChangesNothing) {
    // Runs however the test is left, so the small limit does not carry over into later tests.
    const OnExit restoreLimit{[] { setVaultFileLimitForTesting(0); }};
    unlockPersonal({"A"});
    const QByteArray before = vaultFileUtf8(fileOnDisk("default"));
    // The margin of 2048 bytes lies between the two additions: twenty entries with 500 characters
    // of notes each bring at least 10,000 characters, while the single entry B at the end fits.
    setVaultFileLimitForTesting(before.size() + 2048);
    QList<VaultEntry> many;
    for (int i = 0; i < 20; ++i)
        many.append(VaultEntry::create({.title = QStringLiteral("Neu %1").arg(i), .notes = QString(500, u'n')}));
    const QString failure = failureOf(service->addEntries(many));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Fehler beim Speichern der Tresor-Datei: Der Tresor wäre ")))
        << failure.toStdString();
    EXPECT_EQ(vaultFileUtf8(fileOnDisk("default")), before);
    // The bulk addition is taken back in memory as well; otherwise the next save would try to
    // write the twenty entries again and fail too.
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A"}));

    // What fits is still saved, and the file opens.
    runTask(service->addEntry(VaultEntry::create({.title = "B"})));
    EXPECT_EQ(titlesOf(onDisk()), QStringList({"A", "B"}));
}

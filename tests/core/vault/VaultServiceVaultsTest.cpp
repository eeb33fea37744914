/*
 * Exercises a service that works with several vaults: showing, switching, creating, renaming and
 * deleting them, taking in remote copies and dropping revoked ones. One vault is current, and
 * other unlocked ones are parked as sessions; a switch moves whole sessions between the two
 * places. The registry rows say which vaults exist, while the files on disk hold their contents,
 * so many tests compare the service, the registry and the decrypted file. A second service on the
 * same folder often plays another device, after which the test puts the earlier file back.
 */
#include "tests/core/vault/VaultFixtures.h"

#include "app/core/async/AsyncMutex.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/VaultRecovery.h"
#include "app/core/vault/SessionPayload.h"
#include "tests/support/Failures.h"

#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Wraps the wait for the registry lock in a task, so that an ordinary test body can take the lock
// through runTask. Registry work that needs the lock then stays suspended until the test unlocks
// the returned guard.
QCoro::Task<AsyncMutex::Guard> holdRegistryLock() { co_return co_await VaultRegistry::lock().lock(); }

// Joins vault id, shown name and entry title into one string per row, such as "default:Tresor
// default:A1", so one comparison covers the order, the owner and the name of the rows.
QStringList refTitles(const QList<VaultEntryRef>& refs) {
    QStringList titles;
    for (const VaultEntryRef& ref : refs)
        titles.append(ref.vaultId + ":" + ref.vaultName + ":" + ref.entry.title);
    return titles;
}

// Keeps the order of the records, so the comparisons also check the order of the registry rows.
QStringList recordIds(const QList<VaultRecord>& records) {
    QStringList ids;
    for (const VaultRecord& record : records)
        ids.append(record.id);
    return ids;
}

}  // namespace

class VaultServiceVaults : public VaultServiceTest {
protected:
    // "default" (current) and "b" share the password; both are unlocked afterwards.
    void unlockTwo(const QString& passwordB = "geheim") {
        // With a different passwordB the background unlock of "b" fails: "b" then has a row, a
        // file and an error text, but no session.
        installAndUnlock({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A1", "A2"}))},
                          {makeRecord("b"), personalFile(passwordB, dataWithTitles({"B1"}))}});
    }
};

// The adapters of the screens call these shapes.
static_assert(std::is_same_v<decltype(std::declval<VaultService&>().createVault(QString())), QCoro::Task<VaultRecord>>);
// Checked while compiling, without creating an object or running a call. A changed return type
// stops the build here.
static_assert(
    std::is_same_v<decltype(std::declval<VaultRecovery&>().resetPasswordWithRecoveryCode(QString(), QString())),
                   QCoro::Task<int>>);

// At first the current vault is shown without being chosen. The first change turns this into an
// explicit selection that still includes it, so showing "b" adds to the list instead of replacing
// it.
TEST_F(VaultServiceVaults, SelectionBecomesExplicitAndNeverEndsEmpty) {
    unlockTwo();
    EXPECT_EQ(service->visibleVaultIds(), QStringList{"default"});
    EXPECT_EQ(refTitles(service->visibleEntries()),
              QStringList({"default:Tresor default:A1", "default:Tresor default:A2"}));

    QSignalSpy changed(service.get(), &VaultService::changed);
    service->setVaultVisible("b", true);
    EXPECT_EQ(service->visibleVaultIds(), QStringList({"default", "b"}));
    EXPECT_EQ(refTitles(service->visibleEntries()),
              QStringList({"default:Tresor default:A1", "default:Tresor default:A2", "b:Tresor b:B1"}));

    service->setVaultVisible("default", false);
    EXPECT_FALSE(service->isVaultVisible("default"));
    EXPECT_EQ(refTitles(service->visibleEntries()), QStringList({"b:Tresor b:B1"}));

    // Hiding the only shown vault shows the current one again.
    service->setVaultVisible("b", false);
    EXPECT_EQ(service->visibleVaultIds(), QStringList{"default"});
    EXPECT_TRUE(service->isVaultVisible("default"));
    // One signal for each of the three calls, including the last, where hiding "b" makes the
    // selection fall back to the current vault.
    EXPECT_EQ(changed.count(), 3);
}

// Being selected and being readable are separate things: a locked vault may be switched to
// visible, but it adds no rows until it has a session.
TEST_F(VaultServiceVaults, LockedVaultsAddNoRowsAndUnregisteredOnesAreNamedByTheirId) {
    unlockTwo("anders");  // "b" stays locked
    EXPECT_FALSE(service->isVaultUnlocked("b"));
    EXPECT_TRUE(service->isVaultUnlocked("default"));
    service->setVaultVisible("b", true);
    EXPECT_EQ(service->visibleEntries().size(), 2);

    // A session whose vault lost its registry row.
    auto other = newService();
    runTask(VaultRegistry::save({makeRecord("default", true), makeRecord("b")}));
    // Replaces the file of "b" with one that "geheim" opens, so that the second service gets a
    // session for it.
    writeVaultFile(vaultFilePath("b"), personalFile("geheim", dataWithTitles({"B1"})));
    runTask(other->initialize());
    runTask(other->unlockWithPassword("geheim"));
    runTask(other->waitForBackgroundUnlock());
    // The row goes away after the unlock, so the session outlives it. Its entries are still
    // listed, with the id "b" standing in where the name would be.
    runTask(VaultRegistry::save({makeRecord("default", true)}));
    runTask(other->reloadRegistry());
    other->setVaultVisible("b", true);
    EXPECT_EQ(refTitles(other->visibleEntries()).last(), "b:b:B1");
}

// A switch to a vault that the background run is still opening waits for that run, instead of
// showing the vault as locked or deriving the key a second time.
TEST_F(VaultServiceVaults, SwitchingToAVaultTheBackgroundUnlockIsOpeningNeedsNoPassword) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A1"}))},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B1"}))}});
    GatedDeriver gate(1);  // the current vault opens at once, the background one waits
    service->setKeyDeriver(gate.deriver());
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));

    auto switching = service->switchVault(record("b"));
    // Gives the switch a chance to go ahead too early. The old vault must stay current and
    // readable until the target is ready.
    test::drainEvents();
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"A1"});  // still waiting for the background run
    gate.releaseAll();
    runTask(std::move(switching));

    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"B1"});
    EXPECT_EQ(service->currentRecord()->id, "b");
    // One derivation for the foreground vault and one for the background vault; the switch itself
    // added none.
    EXPECT_EQ(gate.calls(), 2);
    EXPECT_EQ(preferences->string("lockmere_last_active_vault_id"), "b");
    // The vault left behind is parked unlocked, and switching back restores it.
    EXPECT_TRUE(service->isVaultUnlocked("default"));
    // The spies start after the first switch, so a count of one stands for the way back alone.
    // That way back needs no derivation either: the count of calls stays at two.
    QSignalSpy switched(service.get(), &VaultService::vaultSwitched);
    QSignalSpy unlocked(service.get(), &VaultService::unlocked);
    runTask(service->switchVault(record("default")));
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched.at(0).at(0).toString(), "default");
    ASSERT_EQ(unlocked.count(), 1);
    EXPECT_EQ(unlocked.at(0).at(0).toString(), "default");
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"A1"});
    EXPECT_EQ(gate.calls(), 2);
}

// Switching to a vault that could not be opened still makes it current, but locked, and shows why
// the background unlock failed. Its own password then opens it as usual.
TEST_F(VaultServiceVaults, SwitchingToAVaultWhoseBackgroundUnlockFailedShowsTheReason) {
    unlockTwo("anders");
    const QString reason = service->backgroundUnlockErrors().value("b");
    ASSERT_FALSE(reason.isEmpty());
    QSignalSpy switched(service.get(), &VaultService::vaultSwitched);
    QSignalSpy unlocked(service.get(), &VaultService::unlocked);
    runTask(service->switchVault(record("b")));
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched.at(0).at(0).toString(), "b");
    // The switch is announced but no unlock is, so a listener can tell the two apart. Data and key
    // of the vault left behind must not remain reachable as those of "b".
    EXPECT_EQ(unlocked.count(), 0);
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_EQ(service->data(), nullptr);
    EXPECT_FALSE(service->masterKeyCopy().has_value());
    EXPECT_EQ(service->errorText(), "Hintergrund-Unlock: " + reason);
    runTask(service->unlockWithPassword("anders"));
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"B1"});
}

// Moving vaults around must not multiply their secrets. The observer would report a dropped or
// replaced key buffer, so an empty list after two switches and a creation shows that the buffers
// were moved.
TEST_F(VaultServiceVaults, SwitchingAndCreatingCopyNoKeyAndLockAllWipesEveryOne) {
    unlockTwo();
    std::vector<bool> wiped;
    service->setKeyWipeObserverForTesting([&](const SecureBytes& key) { wiped.push_back(key.isAllZero()); });
    runTask(service->switchVault(record("b")));
    const VaultRecord created = runTask(service->createVault("Neu"));
    runTask(service->switchVault(created));
    EXPECT_TRUE(wiped.empty()) << "the vaults moved between current and parked; no key buffer was copied or dropped";
    // The new vault was parked when it was created and left the list on becoming current, while
    // "b" took a place there. The third vault is therefore the current one.
    EXPECT_EQ(service->sessions().ids(), QStringList({"default", "b"}));

    service->lockAll();
    EXPECT_EQ(wiped, std::vector<bool>(6, true));  // master and vault key of each of the three vaults
}

// Follows two vaults through several switches and checks that nothing leaks from one to the other:
// entries, categories, generator settings, keys and changes that are not yet on disk.
TEST_F(VaultServiceVaults, SwitchingBackAndForthKeepsEachVaultsDataKeysAndUnsavedChanges) {
    unlockTwo();
    const VaultKeyMap keysBefore = service->unlockedVaultKeys();
    runTask(service->addEntry(VaultEntry::create({.title = "A3"})));
    // This change is held back from disk on purpose. It shows whether a switch loses it, saves it
    // early or carries it into the other vault.
    GeneratorConfig unsaved = service->data()->settings.defaultGenerator;
    unsaved.length = 33;
    runTask(service->setDefaultGenerator("default", unsaved));  // in memory only until the next save

    runTask(service->switchVault(record("b")));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"B1"}));
    EXPECT_NE(service->data()->settings.defaultGenerator, unsaved);
    // The reference is used only while "default" is parked. For the later comparison the test
    // keeps the address of the key buffer, since the next switch takes the session out again.
    const VaultSession& parkedA = *service->sessions().find("default");
    const unsigned char* keyBufferA = parkedA.masterKey.data();
    EXPECT_EQ(titlesOf(parkedA.data), QStringList({"A1", "A2", "A3"}));
    EXPECT_EQ(parkedA.data.settings.defaultGenerator, unsaved);
    // Made while "b" is current, so it belongs in the data and the file of "b" alone; the checks
    // below look for it on both sides.
    runTask(service->setCategories({"Nur-B"}));

    runTask(service->switchVault(record("default")));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A1", "A2", "A3"}));
    EXPECT_EQ(service->data()->settings.defaultGenerator, unsaved);
    EXPECT_NE(service->data()->categories, QStringList({"Nur-B"}));
    const unsigned char* keyBufferB = service->sessions().find("b")->masterKey.data();
    EXPECT_EQ(service->sessions().find("b")->data.categories, QStringList({"Nur-B"}));

    // Each session object travels whole: the same key buffer comes back.
    runTask(service->switchVault(record("b")));
    // Compares addresses, not contents: an equal key in a new buffer would mean that a copy had
    // been made on the way.
    EXPECT_EQ(service->sessions().find("default")->masterKey.data(), keyBufferA);
    runTask(service->switchVault(record("default")));
    EXPECT_EQ(service->sessions().find("b")->masterKey.data(), keyBufferB);
    const VaultKeyMap keysAfter = service->unlockedVaultKeys();
    ASSERT_EQ(keysAfter.size(), 2u);
    for (const char* id : {"default", "b"})
        EXPECT_TRUE(keysAfter.at(id).equals(keysBefore.at(id))) << id;

    // On disk each vault has only its own saved changes; the unsaved one goes out with the next save.
    const VaultData diskA = decryptWithPassword(fileOnDisk("default"), "geheim");
    const VaultData diskB = decryptWithPassword(fileOnDisk("b"), "geheim");
    EXPECT_EQ(titlesOf(diskA), QStringList({"A1", "A2", "A3"}));
    EXPECT_NE(diskA.settings.defaultGenerator, unsaved);
    EXPECT_NE(diskA.categories, QStringList({"Nur-B"}));
    EXPECT_EQ(titlesOf(diskB), QStringList({"B1"}));
    EXPECT_EQ(diskB.categories, QStringList({"Nur-B"}));
    runTask(service->addEntry(VaultEntry::create({.title = "A4"})));
    // Saving a new entry writes the whole data of the vault, so the generator setting that had
    // waited in memory now reaches the file.
    EXPECT_EQ(decryptWithPassword(fileOnDisk("default"), "geheim").settings.defaultGenerator, unsaved);
    EXPECT_EQ(decryptWithPassword(fileOnDisk("b"), "geheim").settings.defaultGenerator,
              service->sessions().find("b")->data.settings.defaultGenerator);
}

// The first vault gets the id "default", a registry row and a file that its password opens, and it
// is current and visible at once.
TEST_F(VaultServiceVaults, CreateFirstVaultRegistersItAndRefusesToOverwrite) {
    runTask(service->initialize());
    ASSERT_EQ(service->state(), VaultState::uninitialized);
    runTask(service->createFirstVault("erstes-passwort"));
    EXPECT_EQ(service->state(), VaultState::unlocked);
    ASSERT_TRUE(service->currentRecord().has_value());
    EXPECT_EQ(service->currentRecord()->id, "default");
    EXPECT_EQ(recordIds(runTask(VaultRegistry::load())), QStringList{"default"});
    EXPECT_EQ(service->visibleVaultIds(), QStringList{"default"});
    const VaultFile written = fileOnDisk("default");
    EXPECT_EQ(decryptWithPassword(written, "erstes-passwort").categories, VaultData::create().categories);

    // This service was not initialized and knows nothing of the vault. The refusal has to come
    // from the file already in place, which must stay exactly as it was.
    auto second = newService();
    EXPECT_EQ(failureOf(second->createFirstVault("anderes")), "Tresor konnte nicht erstellt werden.");
    EXPECT_EQ(fileOnDisk("default"), written);
}

// createVault takes just a name, so the new vault relies on the master key already held. The name
// is stored trimmed: "  Arbeit " becomes "Arbeit".
TEST_F(VaultServiceVaults, ANewVaultOpensWithThePasswordOfTheCurrentOne) {
    unlockTwo();
    const VaultRecord created = runTask(service->createVault("  Arbeit "));
    EXPECT_EQ(created.name, "Arbeit");
    EXPECT_EQ(service->currentRecord()->id, "default");  // stays current
    EXPECT_TRUE(service->isVaultUnlocked(created.id));
    EXPECT_EQ(recordIds(service->records()), QStringList({"default", "b", created.id}));
    const VaultFile file = fileOnDisk(created.id);
    // The master key depends on the password and on these parameters together. With other
    // parameters the same password would lead to a different key and could not open the new file.
    EXPECT_EQ(file.kdf, fileOnDisk("default").kdf);
    EXPECT_TRUE(decryptWithPassword(file, "geheim").entries.isEmpty());

    runTask(service->switchVault(created));
    runTask(service->addEntry(VaultEntry::create({.title = "N1"})));
    EXPECT_EQ(titlesOf(decryptWithPassword(fileOnDisk(created.id), "geheim")), QStringList{"N1"});
}

// Creating adds the row first and needs the open vault afterwards. If the vault locks in between,
// the row must be removed again, or the registry would list a vault without a file.
TEST_F(VaultServiceVaults, ACreationThatFailsTakesItsRegistryRowBack) {
    unlockTwo();
    // Holding the registry lock stops the creation at the point where it wants to add its row;
    // draining the events below lets it get that far before the vault is locked.
    AsyncMutex::Guard registry = runTask(holdRegistryLock());
    auto creating = service->createVault("Neu");
    test::drainEvents();
    service->lockAll();  // the vault locks while the row is being added
    registry.unlock();
    EXPECT_EQ(failureOf(std::move(creating)), "Nicht entsperrt. Bitte zuerst Tresor oeffnen.");
    EXPECT_EQ(recordIds(runTask(VaultRegistry::load())), QStringList({"default", "b"}));

    // Registry refusals reach the caller with nothing changed.
    runTask(service->unlockWithPassword("geheim"));
    // Trimming leaves an empty name, which is below the minimum of one character. The unlock above
    // is needed first, as a locked service would fail with another message.
    EXPECT_EQ(failureOf(service->createVault("   ")), "Tresor-Name muss 1-50 Zeichen lang sein.");
    EXPECT_EQ(recordIds(runTask(VaultRegistry::load())), QStringList({"default", "b"}));
}

// Without an open vault there is no key to write a new file with, so the call is refused and the
// registry keeps its two rows.
TEST_F(VaultServiceVaults, CreatingNeedsAnOpenVault) {
    unlockTwo();
    service->lockAll();
    EXPECT_EQ(failureOf(service->createVault("Neu")), "Nicht entsperrt. Bitte zuerst Tresor oeffnen.");
    EXPECT_EQ(recordIds(runTask(VaultRegistry::load())), QStringList({"default", "b"}));
}

// The current vault is read from the registry's rows: a change of its row that a reload brings
// (another program, a sync) is seen at once; a row that went away leaves the current vault as it was.
TEST_F(VaultServiceVaults, TheCurrentVaultIsTheRegistrysRow) {
    unlockTwo();
    // Goes to the registry directly, past the service, as another program would. The service takes
    // over the new name with the reload that follows.
    runTask(VaultRegistry::rename("default", "Privat"));
    runTask(service->reloadRegistry());
    EXPECT_EQ(service->currentRecord()->name, "Privat");
    EXPECT_EQ(refTitles(service->visibleEntries()).first(), "default:Privat:A1");

    runTask(VaultRegistry::save({makeRecord("b")}));
    runTask(service->reloadRegistry());
    // Without a row the current vault keeps the last record it had, renamed as before, while the
    // list of records shows just what the registry holds. Switching away still works from there.
    EXPECT_EQ(service->currentRecord()->name, "Privat");
    EXPECT_EQ(recordIds(service->records()), QStringList{"b"});
    runTask(service->switchVault(record("b")));
    EXPECT_EQ(service->currentRecord()->id, "b");
}

TEST_F(VaultServiceVaults, DeleteAndRename) {
    unlockTwo();
    // The current vault cannot be deleted, so the service is not left pointing at a missing file;
    // the user has to switch first.
    EXPECT_EQ(failureOf(service->deleteVault("default")),
              "Aktiver Tresor kann nicht gelöscht werden. Bitte zuerst wechseln.");
    runTask(service->renameVault("default", " Privat "));
    EXPECT_EQ(service->currentRecord()->name, "Privat");
    EXPECT_EQ(failureOf(service->renameVault("zz", "X")), "Tresor nicht gefunden.");

    // Deleting a parked vault takes away all three traces: its session, its file and its registry
    // row.
    runTask(service->deleteVault("b"));
    EXPECT_FALSE(service->isVaultUnlocked("b"));
    EXPECT_FALSE(vaultFileExists(vaultFilePath("b")));
    EXPECT_EQ(recordIds(service->records()), QStringList{"default"});

    // Switching to the vault that is already current has to complete without an error.
    runTask(service->switchVault(record("default")));
    auto other = newService();
    runTask(other->initialize());
    // An unknown id is reported as not found even by a service that has not been unlocked.
    EXPECT_EQ(failureOf(other->deleteVault("zz")), "Tresor nicht gefunden.");
}

// A download comes from elsewhere: a key slot asking for more than ten times the default key
// derivation (here the old limit, 16 MiB x 2048 passes) is refused before anything is written.
TEST_F(VaultServiceVaults, ADownloadAskingForTooMuchKeyDerivationIsNotWritten) {
    unlockTwo();
    const VaultFile before = fileOnDisk("default");
    auto elsewhere = newService();
    runTask(elsewhere->initialize());
    runTask(elsewhere->unlockWithPassword("geheim"));
    runTask(elsewhere->addEntry(VaultEntry::create({.title = "Remote"})));
    VaultFile remote = VaultFile::parse(*elsewhere->currentVaultFileJson());
    // The other service saved into the same folder. Putting the earlier file back makes its
    // version exist as a download only.
    writeVaultFile(vaultFilePath("default"), before);
    ASSERT_TRUE(remote.kdf.has_value());
    // 16384 KiB times 2048 passes is 33554432 KiB, far above the maximum of 1966080 KiB. The
    // contents and the vault key remain valid, so the cost alone can be the reason for the
    // refusal.
    remote.kdf->memory = 16384;
    remote.kdf->iterations = 2048;
    // applyRemoteToCurrent returns no task, so the exception is caught directly. Reaching the line
    // after the call means that the file was accepted, which fails the test.
    try {
        service->applyRemoteToCurrent(remote.serialize());
        ADD_FAILURE() << "written";
    } catch (const KeyDerivationException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("KDF-Aufwand zu hoch: 16384 KiB Speicher mal 2048 Iterationen (Maximum: 1966080 KiB)."));
    }
    EXPECT_EQ(fileOnDisk("default"), before);
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A1", "A2"}));
}

// A remote text is decrypted with the vault key already held before it replaces anything. Whatever
// fails this, whether a foreign vault or text that is no JSON, leaves both the file and the shown
// data as they were.
TEST_F(VaultServiceVaults, ApplyRemoteToCurrentWritesOnlyWhatDecrypts) {
    unlockTwo();
    const VaultFile before = fileOnDisk("default");

    // A file of another vault key: nothing is written, nothing changes.
    const QString foreign = personalFile("geheim", dataWithTitles({"X"})).serialize();
    EXPECT_ANY_THROW(service->applyRemoteToCurrent(foreign));
    EXPECT_EQ(fileOnDisk("default"), before);
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A1", "A2"}));
    EXPECT_ANY_THROW(service->applyRemoteToCurrent("kein json"));
    EXPECT_EQ(fileOnDisk("default"), before);

    // A download of the same vault (edited elsewhere) is written and shown.
    auto elsewhere = newService();
    runTask(elsewhere->initialize());
    runTask(elsewhere->unlockWithPassword("geheim"));
    runTask(elsewhere->addEntry(VaultEntry::create({.title = "Remote"})));
    // The exact text is kept, because the file written from it is later compared with it character
    // by character.
    const QString remote = *elsewhere->currentVaultFileJson();
    writeVaultFile(vaultFilePath("default"), before);

    QSignalSpy changed(service.get(), &VaultService::changed);
    QSignalSpy updated(service.get(), &VaultService::updatedFromRemote);
    QSignalSpy saved(service.get(), &VaultService::saved);
    service->applyRemoteToCurrent(remote);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(saved.count(), 0);  // a download is no save: it schedules no sync
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A1", "A2", "Remote"}));
    EXPECT_EQ(fileOnDisk("default").serialize(), remote);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(service->state(), VaultState::unlocked);

    // After a lock there is no key to check a download with, so the same text that was accepted a
    // moment ago is now refused.
    service->lockAll();
    try {
        service->applyRemoteToCurrent(remote);
        ADD_FAILURE() << "applied while locked";
    } catch (const VaultServiceException& e) {
        EXPECT_EQ(e.message(), "Tresor ist gesperrt.");
    }
}

// The held vault key can decrypt the remote contents, but the held master key does not belong to
// the remote slot. Staying unlocked would let the next save combine a slot of one password with
// the parameters of another, so the service writes the file and locks.
TEST_F(VaultServiceVaults, ARemoteSlotOfANewPasswordLocksInsteadOfPairingItWithTheOldParameters) {
    // One vault key, wrapped once under the old and once under a new password.
    const SecureBytes vaultKey = randomBytes32();
    const KdfParams oldKdf = minimumKdf();
    const KdfParams newKdf = minimumKdf();
    // Both files wrap the same vault key, so the remote one passes as the same vault. They differ
    // in password, parameters and contents.
    const VaultFile local = buildWrappedVaultFile(dataWithTitles({"A"}).encode(), vaultKey, deriveKeyNow("alt", oldKdf),
                                                  oldKdf, "here", 1000);
    const VaultFile remote = buildWrappedVaultFile(dataWithTitles({"A", "B"}).encode(), vaultKey,
                                                   deriveKeyNow("neu", newKdf), newKdf, "there", 2000);
    installVaults({{makeRecord("default", true), local}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("alt"));

    service->applyRemoteToCurrent(remote.serialize());
    EXPECT_EQ(fileOnDisk("default"), remote);
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_FALSE(service->masterKeyCopy().has_value());
    EXPECT_EQ(failureOf(service->addEntry(VaultEntry::create({.title = "C"}))), "Tresor ist gesperrt.");

    // The old password no longer fits the slot on disk. Its failure must not block the attempt
    // with the new one that follows.
    EXPECT_ANY_THROW(runTask(service->unlockWithPassword("alt")));
    runTask(service->unlockWithPassword("neu"));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A", "B"}));
    runTask(service->addEntry(VaultEntry::create({.title = "C"})));
    // A save after the change of password has to produce a file that the new password opens, which
    // shows that slot and parameters still belong together.
    EXPECT_EQ(titlesOf(decryptWithPassword(fileOnDisk("default"), "neu")), QStringList({"A", "B", "C"}));
}

TEST(VaultSaveForm, TheSavedSlotKeepsTheParametersItWasWrappedUnder) {
    // The held file carries a slot of other parameters than the service holds (a slot replaced
    // by a download): the save pairs the slot with its own parameters.
    const SecureBytes vaultKey = randomBytes32();
    const KdfParams slotKdf = minimumKdf();
    const KdfParams heldKdf = minimumKdf();
    const VaultFile previous = buildWrappedVaultFile(dataWithTitles({"A"}).encode(), vaultKey,
                                                     deriveKeyNow("geheim", slotKdf), slotKdf, "here", 1000);
    // Same password but other parameters, so this master key differs from the one that the slot in
    // the previous file was wrapped under.
    const SecureBytes heldMasterKey = deriveKeyNow("geheim", heldKdf);
    const std::optional<SecureBytes> heldVaultKey(vaultKey.clone());
    const VaultFile saved = buildSavedVaultFile(dataWithTitles({"A", "B"}).encode(), previous, heldMasterKey,
                                                heldVaultKey, heldKdf, "here", 2000);
    // Had the save written the held parameters beside the old slot, the password would derive a
    // key that does not open it, and the decryption below would fail.
    EXPECT_EQ(saved.kdf, slotKdf);
    EXPECT_EQ(titlesOf(decryptWithPassword(saved, "geheim")), QStringList({"A", "B"}));
}

// A download for a parked vault follows the same rule as for the current one: it must decrypt with
// the session's key before the file is replaced, and the session then shows the new contents.
TEST_F(VaultServiceVaults, ApplyRemoteToSessionAndBackgroundSessions) {
    unlockTwo();
    ASSERT_EQ(service->sessions().ids(), QStringList{"b"});
    EXPECT_EQ(sessionFileText(*service->sessions().find("b")), fileOnDisk("b").serialize());

    const VaultFile before = fileOnDisk("b");
    EXPECT_ANY_THROW(service->applyRemoteToSession("b", personalFile("geheim", dataWithTitles({"X"})).serialize()));
    EXPECT_EQ(fileOnDisk("b"), before);
    service->applyRemoteToSession("zz", "egal");  // no session: nothing

    auto elsewhere = newService();
    // With "b" as the only registered vault, the second service opens it as its current one and
    // can edit it. The first service goes on with its own sessions.
    runTask(VaultRegistry::save({makeRecord("b", true)}));
    runTask(elsewhere->initialize());
    runTask(elsewhere->unlockWithPassword("geheim"));
    runTask(elsewhere->addEntry(VaultEntry::create({.title = "B2"})));
    const QString remote = *elsewhere->currentVaultFileJson();
    writeVaultFile(vaultFilePath("b"), before);

    service->applyRemoteToSession("b", remote);
    EXPECT_EQ(fileOnDisk("b").serialize(), remote);
    runTask(service->switchVault(makeRecord("b")));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"B1", "B2"}));
    // The current vault is never among the background sessions, also not as a parked copy.
    EXPECT_FALSE(service->sessions().contains("b"));
}

// Losing access to the current vault must not leave the service without one. It moves on to the
// first remaining vault, already unlocked, and removes the session, row and stored key of the lost
// one.
TEST_F(VaultServiceVaults, ARevokedCurrentVaultIsReplacedByTheFirstOther) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A1"}))},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B1"}))},
                   {makeRecord("c"), personalFile("geheim", dataWithTitles({"C1"}))}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    runTask(service->waitForBackgroundUnlock());
    // Makes "b" current and parks the other two, so that the removal hits the current vault and
    // finds unlocked ones to choose from.
    runTask(service->switchVault(record("b")));
    service->setVaultVisible("default", true);
    service->setVaultVisible("c", true);
    // A value stored under the vault's id, to show that the removal also clears what is kept for
    // that vault outside its file.
    runTask(protectedStore->write("lockmere_firm_key_b", "c2VjcmV0"));

    runTask(service->removeRevokedVault("b"));
    EXPECT_EQ(service->currentRecord()->id, "default");
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"A1"});
    EXPECT_FALSE(service->isVaultUnlocked("b"));
    for (const VaultEntryRef& ref : service->visibleEntries())
        EXPECT_NE(ref.entry.title, "B1");
    EXPECT_EQ(recordIds(service->records()), QStringList({"default", "c"}));
    EXPECT_FALSE(runTask(protectedStore->read("lockmere_firm_key_b")).has_value());

    // The last vault stays, current and unlocked; the registry's refusal is swallowed.
    runTask(service->removeRevokedVault("c"));
    // By now "default" is the single row left, so this removal is turned down. The call still
    // completes normally, and the open vault is not disturbed.
    runTask(service->removeRevokedVault("default"));
    EXPECT_EQ(service->currentRecord()->id, "default");
    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(recordIds(service->records()), QStringList{"default"});
}

// Two devices (own folders, stores, vault and sync services, one account) change one vault while
// apart and then sync, in either order: nothing either of them did is lost. Against the own
// cloud's stand-in (a personal vault and a company vault) and the drives' stand-in.

#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/sync/CloudTestSupport.h"
#include "tests/sync/DriveTestSupport.h"
#include "tools/cloud_standin/CloudBackend.h"

#include <QDir>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// The first two both run on the own cloud's server, once as a personal vault and once as a shared
// company vault; `drive` uses the Dropbox client.
enum class MergeRemote { ownCloud, companyVault, drive };
// What A and B each do while apart. The device named first is A; in `oneSideOnly` it is A that
// changes something.
enum class MergeChange { addsAndEditsAnother, bothEditOne, deletesAndEdits, deletesAndNothing, bothAdd, oneSideOnly };

// One parameter set. `aUploadsFirst` only decides the order of syncing, and the expected result is
// the same for both orders.
struct MergeCase {
    MergeRemote remote;
    MergeChange change;
    bool aUploadsFirst;
};

const char* remoteName(MergeRemote remote) {
    return remote == MergeRemote::ownCloud       ? "ownCloud"
           : remote == MergeRemote::companyVault ? "companyVault"
                                                 : "drive";
}

const char* changeName(MergeChange change) {
    switch (change) {
        case MergeChange::addsAndEditsAnother:
            return "AAddsBEditsAnother";
        case MergeChange::bothEditOne:
            return "BothEditOne";
        case MergeChange::deletesAndEdits:
            return "ADeletesBEdits";
        case MergeChange::deletesAndNothing:
            return "ADeletesBNothing";
        case MergeChange::bothAdd:
            return "BothAdd";
        case MergeChange::oneSideOnly:
            return "OnlyAChanges";
    }
    // Reached only by a value outside the enum, since the switch covers each enumerator.
    return "";
}

// gtest prints a case by its names, not its raw bytes (whose padding is never written).
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << remoteName(c.remote) << "/" << changeName(c.change) << (c.aUploadsFirst ? "/A first" : "/B first");
}

// The common vault before the devices part: three entries.
constexpr qint64 kCommonTime = 1'700'000'000'000;

// Each password is "alt-" plus the title, such as "alt-GitHub", so a comparison shows at once
// whether an entry is still the common one. Both times are kCommonTime, earlier than the times the
// tests give to their changes.
VaultData commonMergeVault() {
    VaultData data;
    for (const char* title : {"GitHub", "Konto-3", "Alt"}) {
        data.entries.append(VaultEntry::create({.title = QString::fromLatin1(title),
                                                .password = QStringLiteral("alt-") + QString::fromLatin1(title),
                                                .createdAt = kCommonTime,
                                                .modifiedAt = kCommonTime}));
    }
    return data;
}

// What one device has to itself. Both devices live in one process and share the global
// Environment, so these parts count only after use() has put them there.
struct MergeDevice {
    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemoryProtectedStore> store = std::make_shared<MemoryProtectedStore>();
    // Declared before `sync`, which is built with these timers, so they are destroyed after it.
    ManualTimers timers;  // no debounce runs of its own: the test decides when each device syncs
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<SyncService> sync;
    QStringList notices;
};

}  // namespace

// Sets up two devices and one account for each parameter. The usual course is startTogether(),
// then changes on each device, then syncs in the chosen order, then a comparison of the entries.
class MergeTwoDevices : public DriveFixture, public ::testing::WithParamInterface<MergeCase> {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
    }
    void TearDown() override {
        // On each device the sync service goes before the vault service it is linked to, and both
        // go before the base fixture.
        for (MergeDevice* device : {&a, &b}) {
            device->sync.reset();
            device->vault.reset();
        }
        DriveFixture::TearDown();
    }

    // Points the global Environment at one device. Paths, registry and stores are looked up there,
    // so a step on a device must call this first; otherwise it would work on the folder of the
    // device used last.
    void use(MergeDevice& device) {
        Environment::current().vaultFolder = device.folder.path() + QStringLiteral("/Lockmere");
        Environment::current().preferences = device.preferences;
        Environment::current().protectedStore = device.store;
    }

    // Can be called again for a restart: the services are new, while folder, preferences, store
    // and collected notices stay.
    void start(MergeDevice& device) {
        use(device);
        device.vault = std::make_unique<VaultService>();
        device.vault->setNewKdfParams(minimumKdf);
        device.sync = std::make_unique<SyncService>(nullptr, device.timers);
        linkSyncAndVault(*device.sync, *device.vault);
        // The handler keeps a reference to the device, so the device must not move; `a` and `b`
        // are members of the fixture and stay in place.
        QObject::connect(device.sync.get(), &SyncService::notice,
                         [&device](const QString&, const QString& message) { device.notices << message; });
    }

    // `first` matters only for the own cloud, where one device registers the account and the other
    // logs in to it. On the drive each device gets its own pair of tokens.
    void connect(MergeDevice& device, bool first) {
        use(device);
        if (GetParam().remote == MergeRemote::drive) {
            const auto [access, refresh] = drives->issueTokens(Drive::dropbox);
            // The tokens must be in the store before the client connects, as they stand in for a
            // login done earlier.
            device.store->values[QStringLiteral("dropbox_access_token")] = access;
            device.store->values[QStringLiteral("dropbox_refresh_token")] = refresh;
            auto client = std::make_shared<DropboxSyncClient>(DriveConfig::current().dropboxAppKey, device.store.get());
            runTask(client->connect());
            device.sync->useBackend(SyncProvider::dropbox, client);
            return;
        }
        auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), device.store.get());
        // Retries follow at once, so a repeated request does not make the test wait.
        client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        device.sync->setCloudClient(client);
        if (first)
            runTask(device.sync->registerCloudAccount("anna@example.org", "konto-pw"));
        else
            runTask(device.sync->loginCloudAccount("anna@example.org", "konto-pw"));
    }

    void syncNow(MergeDevice& device) {
        use(device);
        runTask(device.sync->syncAfterUnlock());
        // A sync may queue a further run. Waiting for it keeps work of this device from running
        // after use() has switched to the other one. A failed assertion leaves only this helper,
        // not the test.
        ASSERT_TRUE(waitUntil([&] { return !device.sync->isRunQueued(); }));
    }

    void unlock(MergeDevice& device, const std::optional<QString>& current = std::nullopt) {
        use(device);
        // Set before initialize(), so that the service can pick this vault as the one to open in
        // front.
        if (current)
            device.preferences->values[QStringLiteral("lockmere_last_active_vault_id")] = *current;
        runTask(device.vault->initialize());
        runTask(device.vault->unlockWithPassword("geheim"));
        runTask(device.vault->waitForBackgroundUnlock());
        // If another vault is in front all the same, switch by hand. This comes after the
        // background unlock, when the wanted vault has had its chance to open.
        if (current && device.vault->currentRecord()->id != *current) {
            for (const VaultRecord& record : device.vault->records()) {
                if (record.id == *current)
                    runTask(device.vault->switchVault(record));
            }
        }
    }

    // Both devices hold the common vault and have synced it once.
    void startTogether() {
        // Both services are built first; use(a) then makes A the device on which the first vault
        // is created.
        start(a);
        start(b);
        use(a);
        runTask(a.vault->createFirstVault("geheim"));
        connect(a, true);
        if (GetParam().remote == MergeRemote::companyVault) {
            // A company vault of the account, the current vault on both devices (the same files).
            const QString userId = *a.sync->cloudClient().userId();
            VaultRecord record = runTask(VaultRegistry::add("Firma"));
            record.isFirmVault = true;
            record.isShared = true;
            record.sharedVaultId = QStringLiteral("share-k");
            record.userId = userId;
            runTask(VaultRegistry::update(record));
            const VaultFile file = personalFile("geheim", commonMergeVault());
            // The same file goes to the disk here and, serialized, to the server below. With the
            // copy for B, all three start out identical and the first syncs have nothing to merge.
            writeVaultFile(vaultFilePath(record.id), file);
            standin::BackendState::SharedVault shared;
            shared.shareKey = QStringLiteral("share-k");
            shared.vaultName = QStringLiteral("Firma");
            shared.isFirmVault = true;
            shared.ownerUserId = userId;
            shared.data = file.serialize();
            shared.members.insert(userId, standin::BackendState::Member{"anna@example.org", "editor", true, false, {}});
            backend->state().sharedVaults.insert(shared.shareKey, shared);
            // Locked before the copy, so that A has no open vault while its files are taken; it is
            // unlocked again afterwards.
            a.vault->lockAll();
            // QFile::copy does not create folders, so the target must exist first.
            QDir().mkpath(b.folder.path() + QStringLiteral("/Lockmere"));
            // A is still the device in use, so vaultBaseDirectory() is A's folder. The registry is
            // copied too, which gives B the same record ids.
            for (const QFileInfo& info : QDir(vaultBaseDirectory()).entryInfoList(QDir::Files))
                QFile::copy(info.filePath(), b.folder.path() + QStringLiteral("/Lockmere/") + info.fileName());
            unlock(a, record.id);
            connect(b, false);
            unlock(b, record.id);
            firmId = record.id;
        } else {
            // For a personal vault nothing is copied by hand: A uploads its entries and B gets
            // them through a restore, as a new machine would.
            for (const VaultEntry& entry : commonMergeVault().entries)
                runTask(a.vault->addEntry(entry));
            syncNow(a);
            connect(b, false);
            use(b);
            EXPECT_EQ(runTask(b.sync->restoreVaultsFromCloud()), 1);
            unlock(b);
        }
        // One more sync on each side before they part, so both have seen the same copy. Without
        // such a common state a later merge could not tell a deleted entry from one that was
        // added.
        syncNow(a);
        syncNow(b);
        for (MergeDevice* device : {&a, &b}) {
            // These assertions only leave startTogether(), which is why the tests check
            // HasFatalFailure() right after calling it.
            ASSERT_EQ(device->vault->state(), VaultState::unlocked);
            ASSERT_EQ(entriesOf(*device), QStringList({"Alt:alt-Alt", "GitHub:alt-GitHub", "Konto-3:alt-Konto-3"}));
            if (firmId)
                ASSERT_EQ(device->vault->currentRecord()->id, *firmId);
        }
    }

    // The current vault's entries as "title:password", sorted.
    QStringList entriesOf(MergeDevice& device) {
        use(device);
        QStringList out;
        // A missing password becomes an empty string, so such an entry reads as "title:".
        for (const VaultEntry& entry : device.vault->data()->entries)
            out.append(entry.title + QLatin1Char(':') + entry.password.value_or(QString()));
        // Sorting goes by character code: "GitHub (Konflikt):a-neu" comes before "GitHub:b-neu",
        // because a space sorts before a colon. Expected lists must be written in that order.
        out.sort();
        return out;
    }

    // Returns a copy of the first entry with this title in the current vault. It does not call
    // use() itself; edit() and remove() do so before they ask.
    VaultEntry entryTitled(MergeDevice& device, const QString& title) {
        for (const VaultEntry& entry : device.vault->data()->entries) {
            if (entry.title == title)
                return entry;
        }
        // Records a failure and goes on with an empty entry, since a function that returns a value
        // cannot use the fatal assertions.
        ADD_FAILURE() << "no entry " << title.toStdString();
        return {};
    }

    void edit(MergeDevice& device, const QString& title, const QString& password, qint64 at) {
        use(device);
        VaultEntry entry = entryTitled(device, title);
        entry.password = password;
        // The caller gives the time, so which edit is the later one does not depend on the clock
        // or on how fast the test runs.
        entry.modifiedAt = at;
        runTask(device.vault->updateEntry(entry));
    }

    void add(MergeDevice& device, const QString& title, qint64 at) {
        use(device);
        runTask(device.vault->addEntry(VaultEntry::create(
            {.title = title, .password = QStringLiteral("neu"), .createdAt = at, .modifiedAt = at})));
    }

    void remove(MergeDevice& device, const QString& title) {
        use(device);
        runTask(device.vault->deleteEntry(entryTitled(device, title).id));
    }

    MergeDevice a;
    MergeDevice b;
    std::optional<QString> firmId;
    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
};

TEST_P(MergeTwoDevices, NoChangeIsLost) {
    startTogether();
    if (HasFatalFailure())
        return;
    // Both times are later than the common state, and A's is a second earlier than B's. The order
    // of the edits is therefore fixed, whichever device uploads first.
    const qint64 aTime = kCommonTime + 1000;
    const qint64 bTime = kCommonTime + 2000;  // B's changes are the later ones
    QStringList expected;
    // One notice in total, not one per device: the device that finds changes on both sides merges
    // and tells the user, and the other then just takes the result.
    int notices = 1;
    switch (GetParam().change) {
        case MergeChange::addsAndEditsAnother:
            add(a, "Nur-auf-A", aTime);
            edit(b, "Konto-3", "b-neu", bTime);
            expected = {"Alt:alt-Alt", "GitHub:alt-GitHub", "Konto-3:b-neu", "Nur-auf-A:neu"};
            break;
        // The later edit keeps the title and the earlier one stays as a separate entry. B's time
        // is +2000 against A's +1000, so "b-neu" stays "GitHub" and "a-neu" becomes "GitHub
        // (Konflikt)".
        case MergeChange::bothEditOne:
            edit(a, "GitHub", "a-neu", aTime);
            edit(b, "GitHub", "b-neu", bTime);
            expected = {"Alt:alt-Alt", "GitHub (Konflikt):a-neu", "GitHub:b-neu", "Konto-3:alt-Konto-3"};
            break;
        // An edit beats a deletion: the entry comes back on A with B's new password.
        case MergeChange::deletesAndEdits:
            remove(a, "GitHub");
            edit(b, "GitHub", "b-neu", bTime);
            expected = {"Alt:alt-Alt", "GitHub:b-neu", "Konto-3:alt-Konto-3"};
            break;
        // B still holds the unchanged entry, and the deletion must reach it. A merge that only
        // joined both lists would bring "GitHub" back. Nothing collides, so there is no notice.
        case MergeChange::deletesAndNothing:
            remove(a, "GitHub");
            expected = {"Alt:alt-Alt", "Konto-3:alt-Konto-3"};
            notices = 0;
            break;
        case MergeChange::bothAdd:
            add(a, "Nur-A", aTime);
            add(b, "Nur-B", bTime);
            expected = {"Alt:alt-Alt", "GitHub:alt-GitHub", "Konto-3:alt-Konto-3", "Nur-A:neu", "Nur-B:neu"};
            break;
        // B has no change of its own, so it takes A's copy without a merge and without a notice.
        case MergeChange::oneSideOnly:
            edit(a, "Konto-3", "a-neu", aTime);
            expected = {"Alt:alt-Alt", "GitHub:alt-GitHub", "Konto-3:a-neu"};
            notices = 0;
            break;
    }
    MergeDevice& first = GetParam().aUploadsFirst ? a : b;
    MergeDevice& second = GetParam().aUploadsFirst ? b : a;
    // Three syncs are needed. With A first: A uploads its change, B finds both sides changed,
    // merges and uploads, and A then fetches the merged copy. After two, A would still lack B's
    // change.
    syncNow(first);
    syncNow(second);
    syncNow(first);
    EXPECT_EQ(entriesOf(a), expected);
    EXPECT_EQ(entriesOf(b), expected);
    // The sum over both devices is compared, because which of them merges depends on the order.
    EXPECT_EQ(a.notices.size() + b.notices.size(), notices) << (a.notices + b.notices).join(" | ").toStdString();
    for (const QString& notice : a.notices + b.notices)
        EXPECT_TRUE(notice.startsWith("Änderungen von zwei Geräten wurden zusammengeführt.")) << notice.toStdString();
    // The same copy on both devices: another round changes nothing.
    syncNow(second);
    syncNow(first);
    EXPECT_EQ(entriesOf(a), expected);
    EXPECT_EQ(entriesOf(b), expected);
    // A merge that found the same changes again would add a notice here, even if the entries
    // looked right.
    EXPECT_EQ(a.notices.size() + b.notices.size(), notices);
}

namespace {

// Makes two cases of each change, A first and B first, so the six changes of the own cloud give
// twelve cases.
std::vector<MergeCase> mergeCases(MergeRemote remote, std::initializer_list<MergeChange> changes) {
    std::vector<MergeCase> cases;
    for (MergeChange change : changes) {
        cases.push_back({remote, change, true});
        cases.push_back({remote, change, false});
    }
    return cases;
}

// gtest allows only letters, digits and underscores here and needs unique names within a suite. An
// example is "ownCloud_BothEditOne_AFirst".
std::string mergeCaseName(const ::testing::TestParamInfo<MergeCase>& info) {
    return std::string(remoteName(info.param.remote)) + "_" + changeName(info.param.change) +
           (info.param.aUploadsFirst ? "_AFirst" : "_BFirst");
}

}  // namespace

// Runs the full set of changes; the two suites below repeat only some of them on the other
// remotes.
INSTANTIATE_TEST_SUITE_P(OwnCloud, MergeTwoDevices,
                         ::testing::ValuesIn(mergeCases(MergeRemote::ownCloud,
                                                        {MergeChange::addsAndEditsAnother, MergeChange::bothEditOne,
                                                         MergeChange::deletesAndEdits, MergeChange::deletesAndNothing,
                                                         MergeChange::bothAdd, MergeChange::oneSideOnly})),
                         mergeCaseName);
// Two changes in two orders, four cases: the two in which both devices touch the same entry.
INSTANTIATE_TEST_SUITE_P(CompanyVault, MergeTwoDevices,
                         ::testing::ValuesIn(mergeCases(MergeRemote::companyVault,
                                                        {MergeChange::bothEditOne, MergeChange::deletesAndEdits})),
                         mergeCaseName);
// Also four cases: one merge of different entries and one of the same entry.
INSTANTIATE_TEST_SUITE_P(Drive, MergeTwoDevices,
                         ::testing::ValuesIn(mergeCases(MergeRemote::drive,
                                                        {MergeChange::addsAndEditsAnother, MergeChange::bothEditOne})),
                         mergeCaseName);

// The same two devices, one account, the own cloud: what the manual sync and a new master
// password do.
class TwoDevicesOneAccount : public MergeTwoDevices {
protected:
    // Returns the reports of the sync itself and then waits for queued runs, so the next step may
    // switch devices. A timeout is noted with EXPECT, since ASSERT does not work in a function
    // with a return value.
    QList<VaultSyncReport> manualSync(MergeDevice& device) {
        use(device);
        QList<VaultSyncReport> reports = runTask(device.sync->syncEveryVaultNow());
        EXPECT_TRUE(waitUntil([&] { return !device.sync->isRunQueued(); }));
        return reports;
    }
};

// A vault that is not the current one on either device, changed on one: the other's manual sync
// brings the change, and tells what it did to each vault.
TEST_P(TwoDevicesOneAccount, ManualSyncBringsAChangeToAVaultThatIsNotOpenInFront) {
    startTogether();
    if (HasFatalFailure())
        return;
    // A second vault "Privat", under the same password, on A; the registry and the vault reach B.
    use(a);
    const VaultRecord privat = runTask(a.vault->createVault(QStringLiteral("Privat")));
    // "Privat" is put in front because add() writes to the current vault.
    runTask(a.vault->switchVault(privat));
    add(a, QStringLiteral("Nur-Privat"), kCommonTime + 10);
    const QList<VaultSyncReport> first = manualSync(a);
    ASSERT_EQ(first.size(), 2);
    // The vault in front is reported first: here it is "Privat" on A, further down it is "default"
    // on B.
    EXPECT_EQ(first.first().vaultId, privat.id);
    // B starts again and restores the account's vaults.
    use(b);
    // Same order as in TearDown(): the linked sync service first, then the vault service.
    b.sync.reset();
    b.vault.reset();
    start(b);
    connect(b, false);
    // Two vaults this time, "default" and "Privat": the registry uploaded from A names both.
    EXPECT_EQ(runTask(b.sync->restoreVaultsFromCloud()), 2);
    unlock(b);
    ASSERT_EQ(b.vault->currentRecord()->id, "default");
    // The case under test needs both: "default" in front on B, and "Privat" open behind it so that
    // a change can be applied there.
    ASSERT_TRUE(b.vault->isVaultUnlocked(privat.id));
    manualSync(b);  // both devices now know the copy they share

    // A changes "Privat" while it stays in front there; B's "Privat" is only open in the background.
    add(a, QStringLiteral("Neu-von-A"), kCommonTime + 20);
    manualSync(a);
    const QList<VaultSyncReport> reports = manualSync(b);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].vaultId, "default");
    // A changed only "Privat", so the sync of "default" must report that there was nothing to do.
    EXPECT_EQ(reports[0].result.action(), SyncAction::noChange);
    EXPECT_EQ(reports[1].vaultId, privat.id);
    // B has not touched "Privat" since the last common sync, so this is a plain download and not a
    // merge.
    EXPECT_EQ(reports[1].result.action(), SyncAction::pulledRemote);
    // Separate from the action: the downloaded copy must also have been taken over by the vault
    // that is open in the background.
    EXPECT_EQ(reports[1].applied, VaultSyncReport::Applied::applied);
    EXPECT_EQ(reports[1].line(), "„Privat“: Neue Daten vom Server heruntergeladen.");
    EXPECT_EQ(b.sync->vaultReports().size(), 2);
    // entriesOf() reads the current vault, so "Privat" has to come to the front before its entries
    // can be compared.
    runTask(b.vault->switchVault(privat));
    EXPECT_EQ(entriesOf(b), QStringList({"Neu-von-A:neu", "Nur-Privat:neu"}));
}

// B sets a new master password, A edits an entry later: whichever uploads first, the merge keeps
// the edit and the new password, and both devices then open the vault with the new password only.
TEST_P(TwoDevicesOneAccount, ANewMasterPasswordSurvivesAMergeWithAnOlderKeyCopy) {
    startTogether();
    if (HasFatalFailure())
        return;
    // The rounds build on each other: the password goes from "geheim" to "neu-1" and then to
    // "neu-2". The second round starts with the result of the first, so their order cannot be
    // swapped.
    for (const bool bUploadsFirst : {true, false}) {
        SCOPED_TRACE(bUploadsFirst ? "B first" : "A first");
        const QString oldPassword = bUploadsFirst ? QStringLiteral("geheim") : QStringLiteral("neu-1");
        const QString newPassword = bUploadsFirst ? QStringLiteral("neu-1") : QStringLiteral("neu-2");
        use(b);
        runTask(b.vault->changeMasterPassword(oldPassword, newPassword));
        // A different entry in each round, because both edits carry the same time, +5000. The
        // passwords "a-neu-1" and "a-neu-2" then also tell the rounds apart.
        const QString title = bUploadsFirst ? QStringLiteral("GitHub") : QStringLiteral("Konto-3");
        edit(a, title, QStringLiteral("a-") + newPassword, kCommonTime + 5000);
        MergeDevice& first = bUploadsFirst ? b : a;
        MergeDevice& second = bUploadsFirst ? a : b;
        // The same three steps as in the merge test: upload, merge, fetch the merged copy.
        manualSync(first);
        manualSync(second);
        manualSync(first);
        for (MergeDevice* device : {&a, &b}) {
            use(*device);
            // A device that receives a copy with a changed password slot may be locked now. Both
            // are checked alike, since which one it is depends on the order.
            if (device->vault->state() != VaultState::unlocked) {
                // Locked by the slot that changed elsewhere: the new password opens it, the old no more.
                EXPECT_ANY_THROW(runTask(device->vault->unlockWithPassword(oldPassword)));
                runTask(device->vault->unlockWithPassword(newPassword));
            }
            ASSERT_EQ(device->vault->state(), VaultState::unlocked);
            // Checked after unlocking, because entryTitled() needs the decrypted data of the
            // vault.
            EXPECT_EQ(entryTitled(*device, title).password, QStringLiteral("a-") + newPassword);
        }
        // One more round now that both devices are unlocked, so that they settle on one copy
        // before the files are compared.
        manualSync(second);
        manualSync(first);
        // Both hold the one copy, which opens with the new password.
        use(a);
        // The id "default" is the same on both devices, so the path depends on the use() just
        // before it.
        const VaultFile onA = *readVaultFile(vaultFilePath(QStringLiteral("default")));
        use(b);
        const VaultFile onB = *readVaultFile(vaultFilePath(QStringLiteral("default")));
        // Compares the whole files and not just the entries, so a difference in the key material
        // would show as well.
        EXPECT_EQ(onA, onB);
        EXPECT_NO_THROW(decryptWithPassword(onA, newPassword));
        // Without this check a merge that kept the old password slot next to the new one would go
        // unnoticed.
        EXPECT_ANY_THROW(decryptWithPassword(onA, oldPassword));
    }
}

// One case is enough: these tests read only the remote from the parameter. The change is made in
// the test bodies, and the password test runs both upload orders itself.
INSTANTIATE_TEST_SUITE_P(OwnCloud, TwoDevicesOneAccount,
                         ::testing::Values(MergeCase{MergeRemote::ownCloud, MergeChange::oneSideOnly, true}),
                         mergeCaseName);

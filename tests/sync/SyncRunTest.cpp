/*
 * Runs the comparison-based sync against a fake backend, first as a bare function and then through
 * a sync service linked to a vault service, and checks the outcome, the backend calls and the text
 * left on the remote. The bare function gets the local file text, its sync meta and, in the fuller
 * form, the checksum kept from the last sync and a merge callback. In the linked tests the order
 * is install vaults, initialize, unlock, wait for the background unlock, then sync. Debounced runs
 * start only when a test advances the manual timers, and closing the backend holds a run in flight
 * until it is opened again.
 */
#include "app/core/async/Detached.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/core/time/Clock.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/SyncByComparison.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sync/FakeSyncBackend.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

// A vault file of `titles` under "geheim" with the given sync time.
QString fileText(const QStringList& titles, qint64 time, const QString& password = QStringLiteral("geheim")) {
    VaultFile file = personalFile(password, dataWithTitles(titles));
    // The time is overwritten on the finished file just before serializing, so fileText({"L"},
    // 2000) parses back to exactly 2000 whatever time the fixture gave it.
    file.sync.lastModified = time;
    return file.serialize();
}

// Reads the meta out of the text itself, so the time and checksum a test passes along belong to
// the very text it hands to the sync.
SyncMeta metaOf(const QString& text) { return VaultFile::parse(text).sync; }

}  // namespace

TEST(SyncOutcomes, ComparisonTable) {
    const QString local = fileText({"L"}, 2000);
    const SyncMeta meta = metaOf(local);
    // This is the remote text in each row that has a remote. It differs from `local`, so the
    // checks can tell an upload (the backend then holds `local`) from a download (the result
    // carries this text).
    const QString sameDataOtherSlot = [&] {
        VaultFile other = VaultFile::parse(fileText({"L"}, 1500, QStringLiteral("neu")));
        other.sync.checksum = meta.checksum;  // same payload, new key slot, another time
        return other.serialize();
    }();
    struct Case {
        const char* name;
        // nullopt means the remote holds no copy at all, which leads to a first upload.
        std::optional<RemoteSyncMeta> remote;
        SyncMeta local;
        SyncAction action;
        bool uploads;
        bool downloads;
    };
    // With equal checksums the time picks the side: against the local 2000, a remote at 1500 is
    // overwritten, one at 2500 is pulled and one at 2000 is left alone. With another checksum a
    // tie at 2000 goes to the local copy, and 2001 is already enough for the remote. In the last
    // row two empty checksums give no change although 9999 is far newer than 1.
    const std::vector<Case> cases = {
        {"remote absent", std::nullopt, meta, SyncAction::pushedLocal, true, false},
        {"same copy", RemoteSyncMeta{2000, meta.checksum, "x"}, meta, SyncAction::noChange, false, false},
        {"same payload, older remote slot", RemoteSyncMeta{1500, meta.checksum, "x"}, meta,
         SyncAction::conflictResolved, true, false},
        {"same payload, newer remote slot", RemoteSyncMeta{2500, meta.checksum, "x"}, meta, SyncAction::pulledRemote,
         false, true},
        {"same time, other payload", RemoteSyncMeta{2000, "other", "x"}, meta, SyncAction::conflictResolved, true,
         false},
        {"remote newer", RemoteSyncMeta{2001, "other", "x"}, meta, SyncAction::pulledRemote, false, true},
        {"both checksums empty", RemoteSyncMeta{9999, "", ""}, SyncMeta{1, "d", ""}, SyncAction::noChange, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSyncBackend backend;
        // The override answers the meta request in place of the stored text, so a row can claim
        // any time and checksum while a download still returns the text put into `files`.
        backend.metaOverride = c.remote;
        if (c.remote)
            backend.files.insert("v1", sameDataOtherSlot);
        const SyncResult result = runTask(syncByComparison(backend, SyncTarget{"v1", "Privat"}, local, c.local));
        EXPECT_EQ(result.action(), c.action);
        EXPECT_EQ(backend.calls.contains("upload:v1"), c.uploads);
        EXPECT_EQ(backend.calls.contains("download:v1"), c.downloads);
        // An upload must leave the local text on the remote character for character, not a newly
        // serialized form of it.
        if (c.uploads) {
            EXPECT_EQ(backend.files.value("v1"), local);
        }
        // The function has no access to a vault, so a pulled copy travels back in the result and
        // applying it is left to the caller.
        if (c.action == SyncAction::pulledRemote) {
            EXPECT_EQ(result.data(), sameDataOtherSlot);
        }
    }
}

// Adds a third point to the comparison: the checksum from the last sync. If the remote still has
// it, only the local side changed; if the local copy still has it, only the remote side did;
// otherwise both count as changed. A one-sided change is taken whole only when the changed side is
// also the newer one. In the other cases the times would pick the wrong copy or drop one of two
// changes, so the merge runs.
TEST(SyncOutcomes, AMergeWhereTheWholeFileRuleWouldLoseAChange) {
    // Local copy "L" at 2000; the remote copy "R" at 3000 (newer) or 1000 (older); the kept state
    // names the copy both devices held at their last sync.
    const QString local = fileText({"L"}, 2000);
    const SyncMeta meta = metaOf(local);
    const QString newer = fileText({"R"}, 3000);
    const QString older = fileText({"R"}, 1000);
    const QString newerSum = metaOf(newer).checksum;
    const QString olderSum = metaOf(older).checksum;
    struct Case {
        const char* name;
        QString remote;
        // nullopt stands for a device without a record of the last sync. It cannot tell which side
        // changed, so the row expects a merge even though the local copy is the newer one.
        std::optional<QString> base;
        // False leaves the callback empty, and the run then falls back to the times alone: in the
        // last row the remote's 3000 beats the local 2000.
        bool withMerge;
        SyncAction action;
        bool merges;
        bool uploads;
    };
    // Take "only the older local changed": the remote at 3000 matches the kept checksum, so
    // nothing new happened there, yet its time beats the local 2000. Going by time would overwrite
    // the local edit, hence the merge. The base "old" matches neither copy, which makes both sides
    // count as changed.
    const std::vector<Case> cases = {
        {"both changed", newer, QString("old"), true, SyncAction::conflictResolved, true, true},
        {"no kept state", older, std::nullopt, true, SyncAction::conflictResolved, true, true},
        {"only the newer remote changed", newer, meta.checksum, true, SyncAction::pulledRemote, false, false},
        {"only the newer local changed", older, olderSum, true, SyncAction::conflictResolved, false, true},
        {"only the older local changed", newer, newerSum, true, SyncAction::conflictResolved, true, true},
        {"only the older remote changed", older, meta.checksum, true, SyncAction::conflictResolved, true, true},
        {"vault not open: the newer wins", newer, QString("old"), false, SyncAction::pulledRemote, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSyncBackend backend;
        // No meta override here, so the time and checksum the run sees are those of the stored
        // remote copy.
        backend.files.insert("v1", c.remote);
        QStringList merged;
        SyncRequest request{local, meta, c.base, {}};
        if (c.withMerge) {
            // The callback notes the text it is given and returns a fixed one that equals neither
            // copy. Finding that text in the backend afterwards proves that the merge result was
            // uploaded and not one of the two inputs.
            request.merge = [&merged](QString remote) -> QCoro::Task<std::optional<MergedFile>> {
                merged.append(remote);
                co_return MergedFile{QStringLiteral("merged-file"), 1};
            };
        }
        const SyncResult result = runTask(syncByComparison(backend, SyncTarget{"v1", "Privat"}, request));
        EXPECT_EQ(result.action(), c.action);
        EXPECT_EQ(result.isMerge(), c.merges);
        // Checks two things at once: the callback ran exactly once with the remote text, or, where
        // no merge is due, it was not called.
        EXPECT_EQ(merged, c.merges ? QStringList{c.remote} : QStringList{});
        EXPECT_EQ(backend.calls.contains("upload:v1"), c.uploads);
        if (c.merges) {
            EXPECT_EQ(backend.files.value("v1"), "merged-file");
            EXPECT_TRUE(result.message().startsWith("Änderungen von zwei Geräten wurden zusammengeführt."));
            EXPECT_TRUE(result.message().contains("(Konflikt)"));
        }
    }
}

// Same payload on the remote but another time than at the last sync: its key slot was wrapped
// again elsewhere (a new master password). With a local change the whole-file rule would upload
// over that slot, so the copies are merged; a kept state without a time knows nothing of it.
TEST(SyncOutcomes, AKeySlotChangedElsewhereCountsAsARemoteChange) {
    // The story runs over three times: last sync at 1000, key slot rewrapped on the remote at
    // 1500, local entry added at 2000.
    const QString local = fileText({"L", "neu"}, 2000);
    const QString base = fileText({"L"}, 1000);
    const QString baseSum = metaOf(base).checksum;
    const QString rewrapped = [&] {
        VaultFile other = VaultFile::parse(fileText({"L"}, 1500, QStringLiteral("neu")));
        // The rewrapped copy gets the checksum of the last sync, so only its time of 1500 shows
        // that something happened to it.
        other.sync.checksum = baseSum;
        return other.serialize();
    }();
    for (const bool timeKept : {true, false}) {
        SCOPED_TRACE(timeKept ? "time kept" : "no time kept");
        FakeSyncBackend backend;
        backend.files.insert("v1", rewrapped);
        int merges = 0;
        SyncRequest request{local, metaOf(local), baseSum, {}};
        // With 1000 kept, the remote's 1500 differs and counts as a remote change next to the
        // local one, so the copies are merged. With 0 there is no time to compare, the equal
        // checksum makes the remote look untouched, and the local copy is uploaded whole.
        request.baseModified = timeKept ? 1000 : 0;
        request.merge = [&merges](QString) -> QCoro::Task<std::optional<MergedFile>> {
            ++merges;
            co_return MergedFile{QStringLiteral("merged-file"), 0};
        };
        const SyncResult result = runTask(syncByComparison(backend, SyncTarget{"v1", "Privat"}, request));
        EXPECT_EQ(result.isMerge(), timeKept);
        EXPECT_EQ(merges, timeKept ? 1 : 0);
        EXPECT_EQ(backend.files.value("v1"), timeKept ? QStringLiteral("merged-file") : local);
    }
}

// A remote copy that the merge finds to be no copy of this vault (a shared vault's first copy
// in personal form) is replaced by the local one.
TEST(SyncOutcomes, ARemoteThatIsNoCopyOfTheVaultIsReplaced) {
    const QString local = fileText({"L"}, 2000);
    FakeSyncBackend backend;
    backend.files.insert("v1", fileText({"Fremd"}, 3000));
    SyncRequest request{local, metaOf(local), std::nullopt, {}};
    // An empty optional is how the merge says that the remote is nothing it can merge with. The
    // run then uploads the local copy although the remote's 3000 is newer than 2000.
    request.merge = [](QString) -> QCoro::Task<std::optional<MergedFile>> { co_return std::nullopt; };
    const SyncResult result = runTask(syncByComparison(backend, SyncTarget{"v1", "Privat"}, request));
    EXPECT_EQ(result.action(), SyncAction::conflictResolved);
    // The action is the same as for a merge, so only isMerge() tells a plain replacement from a
    // merged upload.
    EXPECT_FALSE(result.isMerge());
    EXPECT_EQ(backend.files.value("v1"), local);
}

// Only the meta exists here: the remote claims 5000 against the local 1, but no file is stored for
// the download. That must come back as an error result with a text to show, not as a pull with
// empty data.
TEST(SyncOutcomes, NewerRemoteThatCannotBeDownloadedIsAnError) {
    FakeSyncBackend backend;
    backend.metaOverride = RemoteSyncMeta{5000, "other", ""};
    const SyncResult result =
        runTask(syncByComparison(backend, SyncTarget{}, fileText({"L"}, 1), SyncMeta{1, "", "c"}));
    EXPECT_EQ(result.action(), SyncAction::error);
    EXPECT_EQ(result.message(), "Remote-Daten konnten nicht heruntergeladen werden.");
}

// Joins a sync service to the vault service of the base fixture and gives it a fake backend in the
// place of the tandrel provider. Log lines are collected so that tests can look for exact texts.
class SyncRuns : public VaultServiceTest {
protected:
    void SetUp() override {
        // The base fixture comes first because linking below dereferences its vault service.
        VaultServiceTest::SetUp();
        backend = std::make_shared<FakeSyncBackend>();
        sync = std::make_unique<SyncService>(nullptr, timers);
        sync->setLogSink([this](const QString& line) { logs << line; });
        linkSyncAndVault(*sync, *service);
        sync->useBackend(SyncProvider::tandrel, backend);
    }
    void TearDown() override {
        // The sync service goes first: it is linked to the vault service and its log sink writes
        // into this fixture, so it must not outlive either.
        sync.reset();
        VaultServiceTest::TearDown();
    }

    // "default" with entry "A" (sync time 1000), unlocked.
    void unlockDefault() {
        installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("geheim"));
        // Waiting here keeps the background unlock from overlapping with the saves and syncs that
        // a test starts next.
        runTask(service->waitForBackgroundUnlock());
    }

    ManualTimers timers;  // the save debounce runs when the test steps it
    std::shared_ptr<FakeSyncBackend> backend;
    // Declared after `timers`, which it works on: members are destroyed in reverse order, so the
    // timers are still there when it goes.
    std::unique_ptr<SyncService> sync;
    QStringList logs;
};

// Each half closes one gate. First a backend is set but the vault is locked; then the vault is
// open but the provider is local. Either must be enough to keep a run from reaching the remote,
// and the fixture still holds the backend to check its call list.
TEST_F(SyncRuns, NothingRunsWhileLockedOrLocal) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))}});
    runTask(service->initialize());
    runTask(sync->syncActiveVault());
    EXPECT_TRUE(backend->calls.isEmpty());
    runTask(service->unlockWithPassword("geheim"));
    sync->useBackend(SyncProvider::local, nullptr);
    runTask(sync->syncAfterUnlock());
    EXPECT_TRUE(backend->calls.isEmpty());
}

TEST_F(SyncRuns, RemoteAbsentUploadsAndTheRegistryFollows) {
    unlockDefault();
    runTask(sync->syncActiveVault());
    // The registry upload may still be under way when the awaited sync has ended, so the test
    // waits for it before reading anything.
    ASSERT_TRUE(waitUntil([&] { return backend->registry.has_value(); }));
    EXPECT_EQ(backend->files.value("default"), *service->currentVaultFileJson());
    EXPECT_TRUE(sync->lastSync().has_value());
    EXPECT_TRUE(logs.contains("Registry hochgeladen (1 Vaults)"));
    // The preference holds the same moment as lastSync(), in milliseconds since the epoch.
    EXPECT_EQ(preferences->values.value(SyncService::lastSyncPreferenceKey()).toLongLong(),
              sync->lastSync()->toMSecsSinceEpoch());
}

TEST_F(SyncRuns, TheKeptStateHoldsIdsAndTimesOnlyForTheOwnerOnly) {
    unlockDefault();
    runTask(service->addEntry(VaultEntry::create({.title = "Bank-Titel", .password = "Kennwort-xyz"})));
    runTask(sync->syncActiveVault());
    const QString path = SyncBaseFiles::folder() + "/default.json";
    ASSERT_TRUE(QFile::exists(path));
    // In Qt's permission flags the last two hex digits stand for group and others, so a zero here
    // means that neither has a read, write or execute right. The folder is checked as well as the
    // file.
    EXPECT_EQ(QFileInfo(SyncBaseFiles::folder()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    const QByteArray text = readFileBytes(path);
    const VaultEntry& entry = service->data()->entries.last();
    // Finding the id also shows that the file was really written and read; on an empty text the
    // two checks for absent words would pass without meaning anything.
    EXPECT_TRUE(text.contains(entry.id.toUtf8()));
    EXPECT_FALSE(text.contains("Bank-Titel")) << text.toStdString();
    EXPECT_FALSE(text.contains("Kennwort-xyz"));
    // The stored state must equal one built afresh from the open vault, which ties it to the copy
    // that was just uploaded.
    EXPECT_EQ(SyncBaseFiles::load("default", "tandrel"), SyncBase::of(*service->data(), *service->file(), "tandrel"));
    EXPECT_EQ(SyncBaseFiles::load("default", "dropbox"), std::nullopt);  // another remote's state says nothing
}

TEST_F(SyncRuns, NewerRemoteIsAppliedToTheCurrentVault) {
    unlockDefault();
    // Another device's save of the same vault: same vault key, newer time.
    QString remote;
    // Kept because the second service saves into the same vault file. It is written back below, so
    // that the other device's save exists only on the backend.
    const VaultFile original = fileOnDisk("default");
    {
        // The second service plays the other device. It is gone at the end of the block, before
        // the original file is restored, so it cannot write over it later.
        auto other = newService();
        runTask(other->initialize());
        runTask(other->unlockWithPassword("geheim"));
        runTask(other->addEntry(VaultEntry::create({.title = "Remote"})));
        remote = *other->currentVaultFileJson();
    }
    writeVaultFile(vaultFilePath("default"), original);  // the other device's save was not here
    backend->files.insert("default", remote);
    // The local service still holds the older copy (time 1000), the one it synced last: only the
    // remote side changed, so the newer copy is taken over whole.
    SyncBaseFiles::save("default", SyncBase::of(*service->data(), service->file()->sync, "tandrel"));
    runTask(sync->syncActiveVault());
    // The texts must match exactly: taking over a remote copy does not count as a save of its own,
    // which would give it another time and make it look changed at the next sync.
    EXPECT_EQ(*service->currentVaultFileJson(), remote);
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"A", "Remote"}));
    EXPECT_FALSE(backend->registry.has_value());  // no upload, no registry
}

TEST_F(SyncRuns, FiveSavesGiveOneRun) {
    unlockDefault();
    // The manual timers stand still during the loop, so all five saves fall into one debounce
    // window.
    for (int i = 0; i < 5; ++i)
        runTask(service->addEntry(VaultEntry::create({.title = QString::number(i)})));
    EXPECT_TRUE(sync->isSyncScheduled());
    const QStringList callsBefore = backend->calls;
    // Stops one millisecond short of the limit and drains the event loop, so that a run started
    // too early would show up in the calls. The single millisecond after that must be enough to
    // start it.
    timers.advance(std::chrono::milliseconds(SyncService::syncDebounceMs - 1));
    test::drainEvents();
    EXPECT_EQ(backend->calls, callsBefore) << "the debounce has not run out";
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return backend->calls.contains("upload:default"); }));
    // The upload shows in the call list before the run is over. Waiting until nothing is queued or
    // scheduled makes the count below final.
    ASSERT_TRUE(waitUntil([&] { return !sync->isRunQueued() && !sync->isSyncScheduled(); }));
    // A run asks for the meta once, so a count of one proves that five saves led to one run.
    EXPECT_EQ(backend->calls.count("meta:default"), 1);
    EXPECT_EQ(VaultFile::parse(backend->files.value("default")).sync, service->file()->sync);
}

TEST_F(SyncRuns, SaveWhileARunWaitsOnTheNetworkSurvives) {
    unlockDefault();
    // A remote copy newer than the local one as it was when the run compared them.
    VaultFile remote = VaultFile::parse(*service->currentVaultFileJson());
    remote.sync.lastModified = 1500;
    remote.sync.checksum = QStringLiteral("remote");
    backend->files.insert("default", remote.serialize());
    // The kept state is the local copy at 1000 and the remote stands at 1500, so in the first
    // round only the remote looks changed and the run sets out to pull it.
    SyncBaseFiles::save("default", SyncBase::of(*service->data(), service->file()->sync, "tandrel"));
    backend->close();
    bool done = false;
    // The service and the flag are passed as parameters because those live in the coroutine frame;
    // captures would belong to the lambda object. The flag refers to a local variable, which the
    // wait for `done` keeps alive long enough.
    auto run = [](SyncService* s, bool& flag) -> QCoro::Task<void> {
        co_await s->syncActiveVault();
        flag = true;
    };
    runDetached(run(sync.get(), done), QStringLiteral("test"));
    // The save must land while the run is inside the backend; without this wait it could come
    // before the comparison and the case would not be tested.
    ASSERT_TRUE(waitUntil([&] { return backend->inFlight == 1; }));
    runTask(service->addEntry(VaultEntry::create({.title = "Saved meanwhile"})));
    backend->open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The first round had already decided on the remote copy. Applying it now would throw this
    // entry away, so the run has to notice the save and compare again.
    EXPECT_TRUE(titlesOf(*service->data()).contains("Saved meanwhile"));
    // The next round found the local copy newer and uploaded it.
    EXPECT_EQ(backend->files.value("default"), *service->currentVaultFileJson());
    EXPECT_TRUE(logs.contains(QStringLiteral("Tresor während des Syncs geändert, neuer Durchlauf.")));
}

TEST_F(SyncRuns, RunsOfTwoVaultsNeverOverlapOrCrossIds) {
    const QString a = fileText({"A"}, 10);
    const QString b = fileText({"B"}, 20);
    // A closed backend holds the first run inside its first call, which gives the second every
    // chance to overlap with it.
    backend->close();
    std::optional<SyncResult> first;
    std::optional<SyncResult> second;
    auto run = [](SyncService* s, QString text, QString id, std::optional<SyncResult>& out) -> QCoro::Task<void> {
        out = co_await s->syncWithProvider(text, VaultFile::parse(text).sync, id, QStringLiteral("Tresor ") + id);
    };
    runDetached(run(sync.get(), a, "a", first), QStringLiteral("a"));
    runDetached(run(sync.get(), b, "b", second), QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return backend->inFlight == 1; }));
    // Lets pending events run, so that a second run not held back by the queue would have entered
    // the backend by now.
    test::drainEvents();
    EXPECT_EQ(backend->inFlight, 1);  // the second run waits in the queue
    backend->open();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    // The peak count covers the whole stretch after opening as well, which the check at one moment
    // above cannot.
    EXPECT_EQ(backend->mostInFlight, 1);
    EXPECT_EQ(backend->files.value("a"), a);
    EXPECT_EQ(backend->files.value("b"), b);
    EXPECT_EQ(backend->names.value("b"), "Tresor b");
    // Neither id exists on the remote, so each run is a meta request followed by an upload.
    // Overlapping runs would put meta:b before upload:a.
    EXPECT_EQ(backend->calls, QStringList({"meta:a", "upload:a", "meta:b", "upload:b"}));
}

// One decision from the registry row alone: a vault with a share key syncs only through the
// share (so never into anyone's own storage), a member's shared vault without one not at all.
TEST_F(SyncRuns, EveryVaultTakesTheRouteItsRowDecides) {
    using Route = SyncService::Route;
    VaultRecord owned = makeRecord("o");
    owned.isShared = true;
    owned.role = "owner";  // converted, nobody invited yet
    // The copied records differ from their source only in the share key: this one gains it and
    // memberWithoutKey loses it. A changed route can therefore only come from the key.
    VaultRecord ownedAndInvited = owned;
    ownedAndInvited.sharedVaultId = "share-o";
    VaultRecord member = makeRecord("m", false, QStringLiteral("u-1"));
    member.isShared = true;
    member.role = "editor";
    member.sharedVaultId = "share-m";
    VaultRecord memberWithoutKey = member;
    memberWithoutKey.sharedVaultId.reset();
    VaultRecord company = makeRecord("f");
    company.isFirmVault = true;
    company.isShared = true;
    company.role = "editor";
    company.sharedVaultId = "share-f";
    struct Case {
        const char* name;
        std::optional<VaultRecord> record;
        // Expected with the tandrel backend active; the next field is the answer for the same row
        // with dropbox active.
        Route ownCloud;
        Route drive;
    };
    // Read by columns, the rows with a share key go to the share on the own cloud and are refused
    // on a drive. Without a key an owner's vault is treated like a personal one, and so is a
    // missing row, while an editor's vault gets shareWithoutKey on both backends.
    const std::vector<Case> cases = {
        {"no row", std::nullopt, Route::provider, Route::provider},
        {"personal", makeRecord("p"), Route::provider, Route::provider},
        {"owner before the first invitation", owned, Route::provider, Route::provider},
        {"owner with a share key", ownedAndInvited, Route::share, Route::shareNeedsOwnCloud},
        {"member", member, Route::share, Route::shareNeedsOwnCloud},
        {"member without a share key", memberWithoutKey, Route::shareWithoutKey, Route::shareWithoutKey},
        {"company vault", company, Route::share, Route::shareNeedsOwnCloud},
    };
    auto drive = std::make_shared<FakeSyncBackend>(SyncProvider::dropbox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round because the round before ended with the drive active.
        sync->useBackend(SyncProvider::tandrel, backend);
        EXPECT_EQ(sync->routeOf(c.record), c.ownCloud);
        sync->useBackend(SyncProvider::dropbox, drive);
        EXPECT_EQ(sync->routeOf(c.record), c.drive);
    }
}

// With a drive active, a member's shared vault open in the background goes nowhere, and the
// automatic run says why in the vault's report.
TEST_F(SyncRuns, ASharedVaultNeverReachesADrive) {
    VaultRecord member = makeRecord("m", false, QStringLiteral("u-1"));
    member.isShared = true;
    member.role = "editor";
    member.sharedVaultId = "share-m";
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))},
                   {member, sharedFile({{"u-1", "geheim"}}, dataWithTitles({"M"}))}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    runTask(service->waitForBackgroundUnlock());
    // Makes sure the vault is really open; a locked one would stay away from the drive too, and
    // the test would prove nothing about its route.
    ASSERT_TRUE(service->isVaultUnlocked("m"));
    auto drive = std::make_shared<FakeSyncBackend>(SyncProvider::dropbox);
    sync->useBackend(SyncProvider::dropbox, drive);
    runTask(sync->syncAfterUnlock());
    EXPECT_TRUE(drive->files.contains("default"));
    // The filter catches any kind of call for this id, such as meta:m or upload:m, not just
    // uploads.
    EXPECT_EQ(drive->calls.filter(":m"), QStringList());
    ASSERT_EQ(sync->vaultReports().size(), 2);
    const VaultSyncReport& skipped = sync->vaultReports().last();
    EXPECT_EQ(skipped.vaultId, "m");
    EXPECT_TRUE(skipped.skipped);
    // A skipped vault is not reported as ok, so its line can tell the user why nothing was synced.
    EXPECT_FALSE(skipped.ok());
    EXPECT_EQ(skipped.line(), "„Tresor m“: Shared-Vault-Sync erfordert Tandrel Cloud.");
}

TEST_F(SyncRuns, CompanyVaultNeedsTheOwnCloud) {
    auto drive = std::make_shared<FakeSyncBackend>(SyncProvider::dropbox);
    sync->useBackend(SyncProvider::dropbox, drive);
    const QString text = fileText({"F"}, 5);
    const SyncResult result = runTask(sync->syncSharedVault(text, metaOf(text), "share-1"));
    EXPECT_EQ(result.action(), SyncAction::error);
    EXPECT_EQ(result.message(), "Shared-Vault-Sync erfordert Tandrel Cloud.");
    // The refusal comes before any request. It is handed back in the result only, and the
    // service's general error text stays unset.
    EXPECT_TRUE(drive->calls.isEmpty());
    EXPECT_FALSE(sync->errorText().has_value());
}

TEST_F(SyncRuns, FailuresBecomeTheFixedTexts) {
    const QString text = fileText({"A"}, 5);
    struct Case {
        const char* name;
        // An exception_ptr lets one table hold exceptions of different types and raise each with
        // its own type.
        std::exception_ptr failure;
        QString text;
    };
    // The raw messages "t", "s", "pin" and "x" must not reach the user; fixed sentences replace
    // them. Of the two cloud exceptions, the conflict shows its own text "c", while the kind
    // `denied` turns "Nicht autorisiert." into a request to sign in again.
    const std::vector<Case> cases = {
        {"timeout", std::make_exception_ptr(RequestTimeoutException("t")),
         "Verbindung zum Sync-Anbieter hat zu lange gedauert. Bitte Internetverbindung prüfen."},
        {"socket", std::make_exception_ptr(SocketException("s")),
         "Keine Internetverbindung oder Server nicht erreichbar. Bitte später erneut versuchen."},
        // The server's refusal keeps its own text; a session it no longer takes asks for a sign-in.
        {"backend", std::make_exception_ptr(TandrelCloudConflictException("c", 5)), "c"},
        {"session", std::make_exception_ptr(TandrelCloudException("Nicht autorisiert.", ErrorKind::denied)),
         "Anmeldung abgelaufen. Bitte in den Sync-Einstellungen erneut anmelden."},
        {"certificate", std::make_exception_ptr(TlsException("pin")),
         "Sichere Verbindung abgelehnt: Das Zertifikat des Servers passt nicht. Bitte später erneut versuchen oder "
         "die Netzwerk-Umgebung prüfen."},
        {"other", std::make_exception_ptr(std::runtime_error("x")),
         "Sync fehlgeschlagen. Bitte später erneut versuchen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->failure = c.failure;
        const SyncResult result = runTask(sync->syncWithProvider(text, metaOf(text), "a", std::nullopt));
        EXPECT_EQ(result.action(), SyncAction::error);
        EXPECT_EQ(result.message(), c.text);
        EXPECT_EQ(sync->errorText(), c.text);
        // A failed run must clear its running state too, since the next row starts another run on
        // the same service.
        EXPECT_FALSE(sync->isSyncing());
    }
    // The call failure is removed, so the refusal below can only come from connecting. Its text is
    // shown as the cloud gave it, and the run ends before asking for any meta.
    backend->failure = nullptr;
    backend->connected = false;
    backend->connectFailure = std::make_exception_ptr(TandrelCloudException("Nicht angemeldet."));
    const SyncResult refused = runTask(sync->syncWithProvider(text, metaOf(text), std::nullopt, std::nullopt));
    EXPECT_EQ(refused.message(), "Nicht angemeldet.");
    EXPECT_EQ(backend->calls.count("meta:default"), 0);
}

TEST_F(SyncRuns, FailedRegistryUploadIsAFailure) {
    unlockDefault();
    // Only the registry upload fails. The success line must then be missing from the log, and the
    // error text is the same one a vault run gives for a lost connection.
    backend->registryFailure = std::make_exception_ptr(SocketException("reset"));
    runTask(sync->pushRegistry());
    EXPECT_FALSE(logs.contains("Registry hochgeladen (1 Vaults)"));
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const QString& l) { return l.startsWith("Registry-Upload fehlgeschlagen"); }));
    EXPECT_EQ(sync->errorText(),
              "Keine Internetverbindung oder Server nicht erreichbar. Bitte später erneut versuchen.");
}

TEST_F(SyncRuns, BackgroundVaultsSyncUnderTheirOwnIds) {
    // Both vaults share the password, so unlocking the first lets the background unlock open "b"
    // as well.
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B"}))}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    runTask(service->waitForBackgroundUnlock());
    runTask(sync->syncAfterUnlock());
    // A parked vault keeps its payload in its file: what was uploaded is that file.
    EXPECT_EQ(VaultFile::parse(backend->files.value("b")), *readVaultFile(vaultFilePath("b")));
    EXPECT_EQ(backend->names.value("b"), "Tresor b");
    EXPECT_EQ(VaultFile::parse(backend->files.value("default")).sync, service->file()->sync);
}

TEST_F(SyncRuns, SwitchAndDisconnect) {
    runTask(sync->switchProvider(SyncProvider::tandrel));  // already active: nothing
    EXPECT_EQ(backend->disconnects, 0);
    runTask(sync->switchProvider(SyncProvider::local));
    // Switching to local disconnects the old backend, leaves no active one and saves the choice.
    EXPECT_EQ(backend->disconnects, 1);
    EXPECT_EQ(sync->activeBackend(), nullptr);
    EXPECT_EQ(preferences->values.value(SyncService::providerPreferenceKey()), "local");
    sync->useBackend(SyncProvider::tandrel, backend);
    runTask(sync->disconnectProvider());
    EXPECT_EQ(sync->activeProvider(), SyncProvider::local);
    // One disconnect came from the switch above and one from this call, which also falls back to
    // local.
    EXPECT_EQ(backend->disconnects, 2);
}

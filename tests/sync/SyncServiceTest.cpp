/*
 * Checks the sync service alone: its state at the start, restoring the saved provider, and the
 * debounce between a save and a sync. The preferences and the protected store in the environment
 * are replaced before each service is built, because the restore depends on them. The last test
 * follows the vault's saved signal into scheduleSync and steps manual timers to watch one timer
 * start, restart and run out.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/sync/SyncService.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

TEST(SyncService, StartsLocalAndDisconnected) {
    SyncService sync;
    EXPECT_EQ(sync.activeProvider(), SyncProvider::local);
    EXPECT_FALSE(sync.isSyncing());
    EXPECT_FALSE(sync.isSyncConnected());
    EXPECT_FALSE(sync.isAwaitingOAuth());
    EXPECT_FALSE(sync.errorText().has_value());
    EXPECT_FALSE(sync.cloudClient().isSignedIn());
    // Both calls must return the same object, since the client holds the sign-in that later calls
    // rely on.
    EXPECT_EQ(&sync.cloudClient(), &sync.cloudClient());
}

TEST(SyncService, RestoreProviderReadsTheSavedChoice) {
    struct Case {
        std::optional<QVariant> saved;
        bool restored;
        SyncProvider provider;
    };
    // A missing value, "local", an unknown name and a value of another type all end as local
    // without a notification. Only the name of a known drive is restored.
    const std::vector<Case> cases = {
        {std::nullopt, false, SyncProvider::local},         {QVariant("local"), false, SyncProvider::local},
        {QVariant("ftp"), false, SyncProvider::local},      {QVariant(42), false, SyncProvider::local},
        {QVariant("dropbox"), true, SyncProvider::dropbox}, {QVariant("gdrive"), true, SyncProvider::gdrive},
    };
    for (const Case& c : cases) {
        auto preferences = std::make_shared<MemoryPreferences>();
        if (c.saved)
            preferences->values[SyncService::providerPreferenceKey()] = *c.saved;
        Environment::current().preferences = preferences;
        // No stored drive tokens: the background connect of a restored drive fails.
        Environment::current().protectedStore = std::make_shared<MemoryProtectedStore>();
        SyncService sync;
        QSignalSpy changed(&sync, &SyncService::changed);
        EXPECT_EQ(runTask(sync.restoreProvider()), c.restored);
        EXPECT_EQ(sync.activeProvider(), c.provider);
        // The restore notifies once; the background connect's end notifies again.
        EXPECT_TRUE(waitUntil([&] { return changed.count() == (c.restored ? 2 : 0); }));
        if (c.restored)
            EXPECT_EQ(sync.errorText(), QStringLiteral("Cloud nicht erreichbar. Offline-Modus aktiv."));
    }
}

TEST(SyncService, EverySaveRestartsOneDebounce) {
    ManualTimers timers;
    SyncService sync(nullptr, timers);
    VaultService vault;
    linkSyncAndVault(sync, vault);
    linkSyncAndVault(sync, vault);  // linking twice subscribes once
    EXPECT_EQ(sync.vaultService(), &vault);
    EXPECT_FALSE(sync.isSyncScheduled());
    emit vault.saved(QStringLiteral("default"));  // what the vault service announces after a save
    EXPECT_TRUE(sync.isSyncScheduled());
    EXPECT_EQ(QObject::disconnect(&vault, &VaultService::saved, &sync, &SyncService::scheduleSync), true);
    EXPECT_EQ(QObject::disconnect(&vault, &VaultService::saved, &sync, &SyncService::scheduleSync), false);
    linkSyncAndVault(sync, vault);

    sync.scheduleSync();
    timers.advance(std::chrono::milliseconds(300));
    // 300 of the 2000 ms have passed, so 1700 are left. The next call sets the rest back to 2000;
    // it does not add to it.
    EXPECT_EQ(sync.scheduledSyncRemainingMs(), SyncService::syncDebounceMs - 300);
    sync.scheduleSync();  // a burst of saves: the timer starts again from 2 s
    EXPECT_TRUE(sync.isSyncScheduled());
    EXPECT_EQ(sync.scheduledSyncRemainingMs(), SyncService::syncDebounceMs);
    timers.advance(std::chrono::milliseconds(SyncService::syncDebounceMs - 1));
    EXPECT_TRUE(sync.isSyncScheduled());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(sync.isSyncScheduled());  // ran out once: nothing to sync while locked and local
    // No timer may be left over: each restart replaced the running one and did not start another
    // beside it.
    EXPECT_EQ(timers.activeCount(), 0);
    // Called directly with no open vault and no remote, the run must simply come to its end.
    runTask(sync.syncAfterUnlock());
}

// End to end: devices (each its own vault folder, stores, vault and sync service) with one
// account at the stand-in backend.

#include "app/core/errors/Exceptions.h"
#include "app/platform/Environment.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/sync/CloudTestSupport.h"
#include "tools/cloud_standin/CloudBackend.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

struct Device {
    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemoryProtectedStore> store = std::make_shared<MemoryProtectedStore>();
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<SyncService> sync;
};

}  // namespace

class TwoDevices : public ::testing::Test {
protected:
    // The server has to be running before its port goes into the configuration, and the pin comes
    // from the same certificate the server presents.
    void SetUp() override {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
    }
    // Each sync service goes before the vault service it was linked to. Events still queued are
    // then delivered while the server and backend exist.
    void TearDown() override {
        for (auto& device : devices) {
            device->sync.reset();
            device->vault.reset();
        }
        drainEvents();
    }

    Device& addDevice() {
        // The devices are held by pointer, so the reference a test keeps from its first call stays
        // valid when a second call makes the vector grow.
        devices.push_back(std::make_unique<Device>());
        Device& device = *devices.back();
        // Both services are built without arguments, so the environment has to name this device's
        // folder and stores before they are constructed.
        use(device);
        device.vault = std::make_unique<VaultService>();
        device.vault->setNewKdfParams(minimumKdf);
        device.sync = std::make_unique<SyncService>();
        // The client gets a bare pointer to the store. The store is declared before the sync
        // service in the struct and so outlives it.
        auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), device.store.get());
        // Retries go ahead without a pause, which keeps failing requests from slowing the tests
        // down.
        client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        device.sync->setCloudClient(client);
        linkSyncAndVault(*device.sync, *device.vault);
        return device;
    }

    // The environment's folder and stores belong to one device at a time.
    void use(Device& device) {
        Environment::current().vaultFolder = device.folder.path() + QStringLiteral("/Lockmere");
        Environment::current().preferences = device.preferences;
        Environment::current().protectedStore = device.store;
    }

    // Signs in (the first device registers the account) and waits for the automatic runs.
    void signIn(Device& device, bool registration) {
        use(device);
        // Both branches use the same address and password, so all devices end up on one account.
        // Registration has to happen once, before another device logs in.
        if (registration)
            runTask(device.sync->registerCloudAccount("anna@example.org", "konto-pw"));
        else
            runTask(device.sync->loginCloudAccount("anna@example.org", "konto-pw"));
    }

    void syncNow(Device& device) {
        use(device);
        runTask(device.sync->syncAfterUnlock());
        // A further run may be queued behind the awaited one, so the helper polls until none is
        // left. Callers can then compare what the backend or the other device holds.
        ASSERT_TRUE(waitUntil([&] { return !device.sync->isRunQueued(); }));
    }

    // A fresh device: restore, open the registry, unlock.
    void restoreAndUnlock(Device& device, int expected, const QString& password) {
        use(device);
        // The expected number is what the restore reports as brought back: 1 in the first test, 2
        // in the second, where the account holds two vaults.
        EXPECT_EQ(runTask(device.sync->restoreVaultsFromCloud()), expected);
        runTask(device.vault->initialize());
        runTask(device.vault->unlockWithPassword(password));
        runTask(device.vault->waitForBackgroundUnlock());
        syncNow(device);
    }

    // This schedules a sync and returns without waiting for it. The tests follow it with syncNow
    // before they look at the result elsewhere.
    void addEntry(Device& device, const QString& title) {
        use(device);
        runTask(device.vault->addEntry(VaultEntry::create({.title = title})));
        device.sync->scheduleSync();
    }

    // Members are destroyed from the bottom up: devices first, then the backend, which refers to
    // the server, then the server itself.
    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
    std::vector<std::unique_ptr<Device>> devices;
};

TEST_F(TwoDevices, EntriesAndPasswordChangesTravel) {
    Device& a = addDevice();
    Device& b = addDevice();
    // Adding the second device left the environment pointing at it, so it has to be switched back
    // before the first vault is created.
    use(a);
    runTask(a.vault->createFirstVault("geheim"));
    signIn(a, true);
    addEntry(a, "Mail");
    syncNow(a);

    signIn(b, false);
    restoreAndUnlock(b, 1, "geheim");
    EXPECT_EQ(titlesOf(*b.vault->data()), QStringList({"Mail"}));

    // An entry added on A reaches B with its next unlock.
    addEntry(a, "Bank");
    syncNow(a);
    use(b);
    // Locking and unlocking stands for the next time the user opens the program on this device.
    b.vault->lockAll();
    runTask(b.vault->unlockWithPassword("geheim"));
    syncNow(b);
    EXPECT_EQ(titlesOf(*b.vault->data()), QStringList({"Mail", "Bank"}));

    // A new master password on A: the payload is the same, the key slot is not. B takes the
    // file over, locks, and opens with the new password only.
    use(a);
    runTask(a.vault->changeMasterPassword("geheim", "neu-geheim"));
    syncNow(a);
    // The order counts: the first device has uploaded the file with the new key slot before this
    // run looks for it.
    syncNow(b);
    use(b);
    EXPECT_EQ(b.vault->state(), VaultState::locked);
    // If the old password still opened the vault here, the device would have kept its old file.
    EXPECT_THROW(runTask(b.vault->unlockWithPassword("geheim")), LockmereException);
    runTask(b.vault->unlockWithPassword("neu-geheim"));
    EXPECT_EQ(titlesOf(*b.vault->data()), QStringList({"Mail", "Bank"}));
}

TEST_F(TwoDevices, ARegistryRestoreBringsEveryVaultBack) {
    Device& a = addDevice();
    use(a);
    runTask(a.vault->createFirstVault("geheim"));
    signIn(a, true);
    runTask(a.vault->createVault("Arbeit"));
    addEntry(a, "Privat-Eintrag");
    syncNow(a);
    // One account is registered, so the first entry of the map is its storage. Checking it here
    // separates a failed upload from a failed restore.
    ASSERT_EQ(backend->state().vaults.first().size(), 2);
    ASSERT_FALSE(backend->state().registries.isEmpty());

    Device& c = addDevice();
    signIn(c, false);
    restoreAndUnlock(c, 2, "geheim");
    QStringList names;
    for (const VaultRecord& record : c.vault->records())
        names.append(record.name);
    EXPECT_EQ(names, QStringList({"Standard", "Arbeit"}));
    EXPECT_EQ(titlesOf(*c.vault->data()), QStringList({"Privat-Eintrag"}));
    // Both vaults are registered on the device, yet one session is open, so records and sessions
    // must not be taken for the same count.
    EXPECT_EQ(c.vault->sessions().size(), 1u);
}

#pragma once

// Devices (each its own vault folder, stores, vault and sync service and sharing flows) with
// accounts of their own at the stand-in backend.

#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/sharing/SharingController.h"
#include "app/shell/sharing/SyncSharingCloud.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/sync/CloudTestSupport.h"
#include "tools/cloud_standin/CloudBackend.h"

namespace lockmere::test {

struct Device {
    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemoryProtectedStore> store = std::make_shared<MemoryProtectedStore>();
    ManualTimers timers;  // never stepped: the tests sync when they say so, not after a save
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<SyncService> sync;
    std::shared_ptr<SyncSharingCloud> cloud;
    std::unique_ptr<SharingController> sharing;
};

class SharingRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
    }
    void TearDown() override {
        for (auto& device : devices) {
            device->sharing.reset();
            device->sync.reset();
            device->vault.reset();
        }
        drainEvents();
    }

    // A device with its first vault under `password` and an account of its own.
    Device& addDevice(const QString& email, const QString& password) {
        devices.push_back(std::make_unique<Device>());
        Device& device = *devices.back();
        use(device);
        device.vault = std::make_unique<VaultService>();
        device.vault->setNewKdfParams(minimumKdf);
        device.sync = std::make_unique<SyncService>(nullptr, device.timers);
        auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), device.store.get());
        client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        device.sync->setCloudClient(client);
        linkSyncAndVault(*device.sync, *device.vault);
        device.cloud = std::make_shared<SyncSharingCloud>(&device.sync->account(), &device.sync->runner());
        device.sharing = std::make_unique<SharingController>(*device.vault, device.cloud);
        runTask(device.vault->initialize());
        runTask(device.vault->createFirstVault(password));
        runTask(device.sync->registerCloudAccount(email, QStringLiteral("konto-pw")));
        syncNow(device);
        return device;
    }

    // The environment's folder and stores belong to one device at a time.
    void use(Device& device) {
        Environment::current().vaultFolder = device.folder.path() + QStringLiteral("/Lockmere");
        Environment::current().preferences = device.preferences;
        Environment::current().protectedStore = device.store;
    }

    void syncNow(Device& device) {
        use(device);
        runTask(device.sync->syncActiveVault());
        ASSERT_TRUE(waitUntil([&] { return !device.sync->isRunQueued(); }));
    }

    void addEntry(Device& device, const QString& title) {
        use(device);
        runTask(device.vault->addEntry(VaultEntry::create({.title = title})));
    }

    // The owner adds "Drucker" and the member "Kamera" to a shared vault holding "Router"; each
    // reaches the other device through the sync runs.
    void expectEntriesTravelBothWays(Device& owner, Device& member) {
        addEntry(owner, QStringLiteral("Drucker"));
        syncNow(owner);
        syncNow(member);
        EXPECT_EQ(titlesOf(*member.vault->data()), QStringList({"Router", "Drucker"}));
        addEntry(member, QStringLiteral("Kamera"));
        syncNow(member);
        syncNow(owner);
        EXPECT_EQ(titlesOf(*owner.vault->data()), QStringList({"Router", "Drucker", "Kamera"}));
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
    std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace lockmere::test

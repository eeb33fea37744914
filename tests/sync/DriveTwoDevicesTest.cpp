// End to end through each drive: two devices (own folders, stores, vault and sync services)
// connect the same drive account through the login with the fake browser, and a vault
// created on one reaches the other through a restore, and later changes by sync.

#include "app/core/async/Detached.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/sync/oauth/OAuthConnectionFlow.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/sync/DriveTestSupport.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Members are destroyed in reverse order, so the services go before the stores, and the temporary
// folder is deleted last.
struct Device {
    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemoryProtectedStore> store = std::make_shared<MemoryProtectedStore>();
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<SyncService> sync;
};

SyncProvider providerOf(Drive drive) {
    return drive == Drive::dropbox  ? SyncProvider::dropbox
           : drive == Drive::gdrive ? SyncProvider::gdrive
                                    : SyncProvider::onedrive;
}

}  // namespace

class DriveTwoDevices : public DriveFixture, public ::testing::WithParamInterface<Drive> {
protected:
    void TearDown() override {
        for (auto& device : devices) {
            device->sync.reset();
            device->vault.reset();
        }
        DriveFixture::TearDown();
    }

    // The device becomes current before its services are built, so what they take from Environment
    // is its own. The vector holds pointers, so the returned reference stays valid when another
    // device is added.
    Device& addDevice() {
        devices.push_back(std::make_unique<Device>());
        Device& device = *devices.back();
        use(device);
        device.vault = std::make_unique<VaultService>();
        device.vault->setNewKdfParams(minimumKdf);
        device.sync = std::make_unique<SyncService>();
        linkSyncAndVault(*device.sync, *device.vault);
        return device;
    }

    // Environment is shared by the whole process, so a device has to be made current before its
    // services run. This replaces the protected store set by the fixture; the drive settings and
    // the browser stay common to both devices.
    void use(Device& device) {
        Environment::current().vaultFolder = device.folder.path() + QStringLiteral("/Lockmere");
        Environment::current().preferences = device.preferences;
        Environment::current().protectedStore = device.store;
        current = &device;
    }

    // The user presses the drive's connect button and agrees in the (fake) browser.
    void connectDrive(Device& device) {
        use(device);
        // Replaced at each connect, so a link reaches the device that is logging in. OneDrive's
        // redirect goes to the loopback server over http and does not come through here.
        browser->onLink = [&device](const QUrl& link) {
            // The lambda captures nothing and takes its values as parameters: these are copied
            // into the coroutine frame, while captures would die with the temporary lambda at the
            // first suspension.
            runDetached([](SyncService* sync, QUrl l) -> QCoro::Task<void> { co_await sync->handleOAuthCallback(l); }(
                                                          device.sync.get(), link),
                        QStringLiteral("callback"));
        };
        OAuthConnectionFlow flow(*device.sync, providerOf(GetParam()));
        bool connected = false;
        QObject::connect(&flow, &OAuthConnectionFlow::connected, [&] { connected = true; });
        // The browser follows the redirect from a timer, so the login completes only while the
        // wait below runs the event loop.
        flow.start();
        ASSERT_TRUE(waitUntil([&] { return connected; }, 15000));
        EXPECT_EQ(device.sync->activeProvider(), providerOf(GetParam()));
    }

    void syncNow(Device& device) {
        use(device);
        runTask(device.sync->syncAfterUnlock());
        // A run still queued here would carry on after the next use() and meet the other device's
        // folder and stores.
        ASSERT_TRUE(waitUntil([&] { return !device.sync->isRunQueued(); }));
    }

    std::vector<std::unique_ptr<Device>> devices;
    Device* current = nullptr;
};

TEST_P(DriveTwoDevices, VaultsTravelThroughTheDrive) {
    Device& a = addDevice();
    use(a);
    runTask(a.vault->createFirstVault("geheim"));
    connectDrive(a);
    runTask(a.vault->addEntry(VaultEntry::create({.title = QStringLiteral("Mail")})));
    syncNow(a);
    // B starts once both files are on the drive, so its restore has something to find.
    ASSERT_TRUE(waitUntil([&] { return drives->files(GetParam()).size() >= 2; }));  // vault and registry

    Device& b = addDevice();
    connectDrive(b);
    use(b);
    // One vault is counted, although the drive holds two files: the registry is not a vault.
    EXPECT_EQ(runTask(b.sync->restoreVaultsFromCloud()), 1);
    runTask(b.vault->initialize());
    // B never created a vault; the restored file opens with the password chosen on A.
    runTask(b.vault->unlockWithPassword("geheim"));
    EXPECT_EQ(titlesOf(*b.vault->data()), QStringList({"Mail"}));

    // A change on B reaches A with its next sync.
    runTask(b.vault->addEntry(VaultEntry::create({.title = QStringLiteral("Bank")})));
    // The order matters: B has to upload "Bank" before A compares, or A would find nothing new and
    // keep only "Mail".
    syncNow(b);
    syncNow(a);
    use(a);
    EXPECT_EQ(titlesOf(*a.vault->data()), QStringList({"Mail", "Bank"}));
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveTwoDevices, ::testing::Values(Drive::dropbox, Drive::gdrive, Drive::onedrive),
                         [](const auto& info) {
                             return std::string(info.param == Drive::dropbox  ? "dropbox"
                                                : info.param == Drive::gdrive ? "gdrive"
                                                                              : "onedrive");
                         });

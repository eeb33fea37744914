/*
 * Runs the adapter behind the vault screens against a vault service from the fixture instead of a
 * fake. Calls made on ServiceVaultOperations must show up in that service, and a company vault
 * must be refused with a readable message as long as there is no signed-in own cloud.
 */
#include "app/core/errors/Exceptions.h"
#include "app/shell/sharing/SyncSharingCloud.h"
#include "app/shell/vaults/ServiceVaultOperations.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Failures.h"

using namespace lockmere;
using namespace lockmere::test;

class ServiceVaultOperationsTest : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        // Both vaults are built with the same password, and the first test counts on "b" being
        // unlocked along with the default vault.
        installAndUnlock({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A1"}))},
                          {makeRecord("b"), personalFile("geheim", dataWithTitles({"B1"}))}});
    }
};

TEST_F(ServiceVaultOperationsTest, TheScreensAdapterReachesTheServiceOperations) {
    // No sharing cloud at all: creating a company vault must then end in the message below, not in
    // a null access.
    ServiceVaultOperations operations(service.get(), nullptr);
    EXPECT_TRUE(operations.isVaultUnlocked("b"));
    operations.setVaultVisible("b", true);
    EXPECT_TRUE(operations.isVaultVisible("b"));
    runTask(operations.switchVault(record("b")));
    EXPECT_EQ(service->currentRecord()->id, "b");
    EXPECT_FALSE(operations.isRecoveryEnabled());
    EXPECT_EQ(failureOf(operations.createVault("Firma", true)),
              "Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung.");
}

TEST_F(ServiceVaultOperationsTest, CompanyVaultsGoThroughTheSyncService) {
    // Not signed in to the own cloud; signed in, company vaults are not available yet.
    SyncService sync;
    // sync is declared first and so outlives the adapter that is built over it.
    ServiceVaultOperations operations(service.get(), sharingCloudOf(sync));
    EXPECT_FALSE(operations.isOwnCloudSignedIn());
    EXPECT_EQ(failureOf(operations.createVault("Firma", true)),
              "Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung.");
    // The refusal leaves just the two vaults from SetUp, with no half-created third one.
    EXPECT_EQ(service->records().size(), 2);
}

// Company vaults against a scripted own cloud: what is checked before the backend registers
// anything, and what the new vault looks like.

#include "app/sharing/FirmVaults.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sharing/FakeSharingCloud.h"
#include "tests/support/Failures.h"

using namespace lockmere;
using namespace lockmere::test;

class FirmVaultCreation : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        runTask(service->initialize());
        runTask(service->createFirstVault("geheim"));
    }

    int recordCount() { return runTask(VaultRegistry::load()).size(); }

    FakeSharingCloud cloud;
    FirmVaults firmVaults{cloud};
};

TEST_F(FirmVaultCreation, TheReplyNamesTheVaultAndTheAccountKeysItsSlot) {
    cloud.failing = QStringLiteral("syncSharedVault");  // a failed first upload changes nothing

    const VaultRecord created = runTask(firmVaults.createFirmVault(*service, "Firma"));

    EXPECT_EQ(cloud.registered.size(), 1);
    EXPECT_EQ(cloud.registered.first()["name"], "Firma");
    EXPECT_EQ(created.name, "Firma GmbH");
    EXPECT_TRUE(created.isFirmVault);
    EXPECT_TRUE(created.isShared);
    EXPECT_EQ(created.sharedVaultId, "firm-key");
    EXPECT_EQ(created.role, "editor");
    EXPECT_FALSE(created.userId.has_value());
    EXPECT_EQ(record(created.id).name, "Firma GmbH");
    EXPECT_EQ(cloud.calls, QStringList({"registerFirmVault", "syncSharedVault"}));

    // The current vault stays current; the new one is open in the background.
    EXPECT_EQ(service->currentRecord()->id, "default");
    EXPECT_TRUE(service->isVaultUnlocked(created.id));

    // One owner slot under the account's id; it opens with the master password, and the key sent
    // to the backend is the same vault key under the master key.
    const VaultFile file = fileOnDisk(created.id);
    EXPECT_TRUE(file.isSharedForm());
    ASSERT_EQ(file.members->userIds(), QStringList{"u-anna"});
    const VaultMember& slot = *file.members->find("u-anna");
    EXPECT_EQ(slot.email, "anna@example.org");
    EXPECT_EQ(slot.role, VaultMemberRole::owner);
    EXPECT_EQ(slot.wrappedVaultKey.toStdString(), cloud.registered.first()["wrappedVaultKey"]);
    const SecureBytes vaultKey =
        unwrapKey(slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag, deriveKeyNow("geheim", slot.kdf));
    const VaultData data =
        VaultData::decode(decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey));
    EXPECT_TRUE(data.entries.isEmpty());
    EXPECT_EQ(data.categories, VaultData::create().categories);

    runTask(service->switchVault(created));
    EXPECT_EQ(service->state(), VaultState::unlocked);
}

TEST_F(FirmVaultCreation, RefusalsComeBeforeTheBackendRegistersAnything) {
    const int before = recordCount();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"signed out", [&] { cloud.signedIn = false; }, "Firma",
         "Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung."},
        {"no user id", [&] { cloud.userId.reset(); }, "Firma",
         "Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung."},
        {"bad name", [] {}, "   ", "Tresor-Name muss 1-50 Zeichen lang sein."},
        {"full registry",
         [&] {
             QList<VaultRecord> records = runTask(VaultRegistry::load());
             for (int i = records.size(); i < VaultRegistry::kMaxVaults; ++i)
                 records.append(makeRecord(QStringLiteral("v%1").arg(i)));
             runTask(VaultRegistry::save(records));
         },
         "Firma", "Maximal 10 Tresore erlaubt."},
    };
    for (const Case& c : cases) {
        cloud = FakeSharingCloud();
        c.arrange();
        EXPECT_EQ(failureOf(firmVaults.createFirmVault(*service, c.name)), c.message) << c.what;
        EXPECT_TRUE(cloud.calls.isEmpty()) << c.what;
    }
    EXPECT_EQ(recordCount(), VaultRegistry::kMaxVaults);  // only the rows the last case added
    EXPECT_GE(VaultRegistry::kMaxVaults, before);

    // A reply without the share key is refused, and nothing is written locally.
    runTask(VaultRegistry::save(runTask(VaultRegistry::load()).mid(0, before)));
    cloud = FakeSharingCloud();
    cloud.firmReply = {{"vaultName", "Firma"}};
    EXPECT_THROW(runTask(firmVaults.createFirmVault(*service, "Firma")), LockmereException);
    EXPECT_EQ(recordCount(), before);

    // Locked: refused before anything else is asked.
    cloud = FakeSharingCloud();
    service->lockAll();
    EXPECT_EQ(failureOf(firmVaults.createFirmVault(*service, "Firma")),
              "Nicht entsperrt. Bitte zuerst Tresor oeffnen.");
    EXPECT_TRUE(cloud.calls.isEmpty());
}

#include "app/integration/autofill/AutofillLink.h"
#include "app/integration/autofill/AutofillService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Records what reaches the native autofill side.
class RecordingAutofillChannel : public AutofillChannel {
public:
    QCoro::Task<void> invoke(QString method, const Json& arguments) override {
        calls.append(method);
        if (method == QLatin1String("updateEntries"))
            lastEntryCount = static_cast<int>(arguments["entries"].size());
        co_return;
    }
    QStringList calls;
    int lastEntryCount = -1;
};

}  // namespace

class AutofillLink : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        autofill = std::make_shared<RecordingAutofillChannel>();
        AutofillService::instance().setChannel(autofill);
        linkAutofillAndVault(*service);
    }
    std::shared_ptr<RecordingAutofillChannel> autofill;
};

TEST_F(AutofillLink, GetsTheEntriesOnUnlockSaveAndDownloadAndIsClearedOnLock) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A", "B"}))}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    ASSERT_TRUE(waitUntil([&] { return autofill->calls.contains("updateEntries"); }));
    EXPECT_EQ(autofill->lastEntryCount, 2);
    runTask(service->addEntry(VaultEntry::create({.title = "C"})));
    EXPECT_TRUE(waitUntil([&] { return autofill->lastEntryCount == 3; }));

    // A download of the vault with one entry more reaches the native side too. (The other
    // device's save is undone on this disk: a file changed behind the service is not replaced.)
    const VaultFile original = fileOnDisk("default");
    auto elsewhere = newService();
    runTask(elsewhere->initialize());
    runTask(elsewhere->unlockWithPassword("geheim"));
    runTask(elsewhere->addEntry(VaultEntry::create({.title = "Remote"})));
    // Taken while its file still holds it: the other service reads its payload back from there.
    const std::optional<QString> remote = elsewhere->currentVaultFileJson();
    ASSERT_TRUE(remote);
    writeVaultFile(vaultFilePath("default"), original);
    service->applyRemoteToCurrent(*remote);
    EXPECT_TRUE(waitUntil([&] { return autofill->lastEntryCount == 4; }));

    service->lockCurrentVault();
    EXPECT_TRUE(waitUntil([&] { return autofill->calls.last() == "clearEntries"; }));
}

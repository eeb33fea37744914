/*
 * Runs the generator and code tabs over the real vault service and checks what reaches the
 * encrypted file, not just memory. Each test builds its vault data, installs and unlocks it
 * through the fixture, acts through a tab or the history function, and then decrypts the file
 * again or reads the service's data. Locking at the end of each test shows that the tabs and the
 * history adapter can still be used once the vault's data is gone.
 */
#include "app/entries/generator/GeneratorHistory.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/entries/otp/OtpTab.h"
#include "app/entries/otp/VaultServiceCurrentVault.h"
#include "app/platform/Environment.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "tests/entries/otp/TabTestSupport.h"

#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QSlider>

namespace lockmere {
namespace {

using test::runTask;
using test::waitUntil;

// The tabs over the real vault service: an unlocked vault on disk.
class TabsOverVaultServiceTest : public test::VaultServiceTest {
protected:
    void SetUp() override {
        test::VaultServiceTest::SetUp();
        // Sets the fade to 40 ms, because these tests wait for it in real time instead of driving
        // the animations by hand.
        Environment::current().part<GeneratorTab::Fade>().ms = 40;
    }
    // The order matters: the vault file must exist before the service initializes, and the service
    // must be initialized before it can unlock. The password is the one the file was built with.
    void unlock(VaultData data) {
        installVaults({{test::makeRecord("default", true), test::personalFile("geheim", data)}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("geheim"));
        ASSERT_TRUE(service->isUnlockedWithData());
    }
    // Decrypts the file anew on each call, so the result shows what was saved and not what the
    // service holds in memory.
    QStringList historyOnDisk() {
        QStringList out;
        for (const auto& item : test::decryptWithPassword(fileOnDisk("default"), "geheim").settings.generatorHistory)
            out.append(item.password);
        return out;
    }

    test::ClipboardScope clipboard;
};

TEST_F(TabsOverVaultServiceTest, HistoryIsSavedOncePerPasswordAndKeepsTheNewestTwenty) {
    unlock(VaultData::create());
    VaultServiceCurrentVault source(service.get());
    recordGeneratorHistory(source, "same", GeneratorConfig{});
    recordGeneratorHistory(source, "same", GeneratorConfig{});
    EXPECT_EQ(historyOnDisk(), QStringList{"same"});
    // Together with the one "same" these make 21 items. The list keeps twenty with the newest
    // first, so pw-20 leads, pw-1 is last and "same" is gone.
    for (int i = 1; i <= 20; ++i)
        recordGeneratorHistory(source, QStringLiteral("pw-%1").arg(i), GeneratorConfig{});
    const QStringList saved = historyOnDisk();
    ASSERT_EQ(saved.size(), 20);
    EXPECT_EQ(saved.first(), "pw-20");
    EXPECT_EQ(saved.last(), "pw-1") << "the 21st item pushed out the oldest";

    service->lockAll();
    // The adapter was made while the vault was unlocked and is used again after the lock, so it
    // may not rely on data it saw earlier.
    EXPECT_NO_THROW(recordGeneratorHistory(source, "locked", GeneratorConfig{}));
}

TEST_F(TabsOverVaultServiceTest, GeneratorTabEditsTheVaultsSettingsAndSurvivesItsLock) {
    VaultData data = VaultData::create();
    data.settings.defaultGenerator.length = 14;
    unlock(data);
    // Owns the tab as its parent, so the tab is freed when root leaves scope at the end of the
    // test.
    QWidget root;
    markOverlayRoot(&root);
    GeneratorTab* tab = createGeneratorTab(service.get(), &root);
    ASSERT_TRUE(waitUntil([&] { return !tab->isFading(); }));
    EXPECT_EQ(tab->vaultId(), std::optional<QString>("default"));
    EXPECT_EQ(tab->preview().size(), 14);

    test::childNamed<QSlider>(tab, "generatorLength")->setValue(22);
    // The slider changes the unlocked data in memory at once; the new password follows only after
    // the fade, which is why the next line waits.
    EXPECT_EQ(service->data()->settings.defaultGenerator.length, 22);
    ASSERT_TRUE(waitUntil([&] { return !tab->isFading() && tab->preview().size() == 22; }));
    // The change reaches the file with the next save: here the copy that records the password.
    runTask(tab->copyGeneratedPassword());
    // The second copy of the same preview must not add an item, which the size check on the
    // decrypted history confirms.
    runTask(tab->copyGeneratedPassword());
    const VaultData onDisk = test::decryptWithPassword(fileOnDisk("default"), "geheim");
    EXPECT_EQ(onDisk.settings.defaultGenerator.length, 22);
    ASSERT_EQ(onDisk.settings.generatorHistory.size(), 1);
    EXPECT_EQ(onDisk.settings.generatorHistory.first().password, tab->preview());
    EXPECT_TRUE(tab->historyShown());

    service->lockAll();
    EXPECT_FALSE(tab->historyShown());
    // With the vault locked the tab continues on its own copy of the settings, so moving the
    // slider from 22 to 9 still produces a password.
    test::childNamed<QSlider>(tab, "generatorLength")->setValue(9);
    ASSERT_TRUE(waitUntil([&] { return !tab->isFading() && tab->preview().size() == 9; }));
    EXPECT_EQ(tab->config().length, 9);
}

TEST_F(TabsOverVaultServiceTest, OtpTabListsTheVaultsCodeEntries) {
    VaultData data = test::dataWithTitles({"Bank", "Mail"});
    TotpConfig otp;
    otp.secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    // Only the second entry gets a code, so one row for two entries shows that entries without one
    // are left out.
    data.entries[1].otp = otp;
    unlock(data);
    OtpTab* tab = createOtpTab(service.get());
    EXPECT_EQ(tab->rowCount(), 1);
    EXPECT_EQ(tab->countText(), "1 Code");
    service->lockAll();
    EXPECT_EQ(tab->rowCount(), 0);
    // The tab was created without a parent here, so the test deletes it itself, while the
    // fixture's service still exists.
    delete tab;
}

}  // namespace
}  // namespace lockmere

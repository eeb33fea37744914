// Drive sign-ins on the sync settings screen against the drive stand-in: a sign-in that never
// returns can be given up, is ended by another drive's sign-in or after five minutes, and only a
// completed sign-in changes the active provider (the own cloud syncs on meanwhile).

#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/sync/screens/DriveConnectPanels.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/sync/screens/SyncSettingsScreen.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/sync/DriveTestSupport.h"
#include "tests/sync/FakeSyncBackend.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lockmere;
using namespace lockmere::test;
using namespace std::chrono_literals;

namespace {

class DriveSignInScreen : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        preferences = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = preferences;
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/Lockmere");
        vault = std::make_unique<VaultService>();
        vault->setNewKdfParams(minimumKdf);
        runTask(vault->createFirstVault(QStringLiteral("geheim-passwort")));
        // The sign-in's five minutes run on the test's clock.
        sync = std::make_unique<SyncService>(nullptr, timers);
        sync->setVaultService(vault.get());
        cloud = std::make_shared<FakeSyncBackend>(SyncProvider::tandrel);
        cloud->connected = true;
        sync->useBackend(SyncProvider::tandrel, cloud);
        browser->followRedirects = false;

        root = std::make_unique<QWidget>();
        root->resize(480, 900);
        markOverlayRoot(root.get());
        auto* navigator = new Navigator(root.get());
        navigator->resize(480, 900);
        navigator->push(new Page(QStringLiteral("/")));
        screen = new SyncSettingsScreen(sync.get(), vault.get(), {}, nullptr, timers);
        navigator->push(screen);
        root->show();
        drainEvents();
    }
    void TearDown() override {
        closeVisibleDialogs();
        root.reset();
        drainEvents();
        sync.reset();
        vault.reset();
        Environment::current().vaultFolder = QString();
        DriveFixture::TearDown();
    }

    OAuthConnectPanel* openTile(SyncProvider provider) {
        QTest::mouseClick(screen->tile(provider), Qt::LeftButton);
        drainEvents();
        return screen->oauthPanel();
    }
    static bool waits(OAuthConnectPanel* panel) {
        return !panel->connectButton()->isEnabled() &&
               panel->connectButton()->text() == QStringLiteral("Warte auf Anmeldung...") &&
               panel->cancelButton()->isVisibleTo(panel) && panel->hintLabel()->isVisibleTo(panel);
    }
    static bool offers(OAuthConnectPanel* panel) {
        return panel->connectButton()->isEnabled() && !panel->cancelButton()->isVisibleTo(panel) &&
               !panel->hintLabel()->isVisibleTo(panel);
    }
    // The own cloud is still the active provider, signed in.
    void ownCloudStays() {
        EXPECT_EQ(sync->activeProvider(), SyncProvider::tandrel);
        EXPECT_EQ(cloud->disconnects, 0);
        EXPECT_FALSE(preferences->string(SyncService::providerPreferenceKey()).has_value());
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences;
    std::unique_ptr<VaultService> vault;
    ManualTimers timers;
    std::unique_ptr<SyncService> sync;
    std::shared_ptr<FakeSyncBackend> cloud;
    std::unique_ptr<QWidget> root;
    SyncSettingsScreen* screen = nullptr;
};

}  // namespace

TEST_F(DriveSignInScreen, ASignInThatNeverReturnsIsCancelledReplacedOrEndsAfterFiveMinutes) {
    OAuthConnectPanel* dropbox = openTile(SyncProvider::dropbox);
    ASSERT_NE(dropbox, nullptr);
    ASSERT_TRUE(offers(dropbox));
    dropbox->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return waits(dropbox); }));
    EXPECT_EQ(browser->opened.size(), 1);
    ownCloudStays();

    // Another drive's sign-in is offered meanwhile, and starting it ends the pending one.
    OAuthConnectPanel* gdrive = openTile(SyncProvider::gdrive);
    ASSERT_NE(gdrive, nullptr);
    EXPECT_TRUE(offers(gdrive));
    gdrive->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sync->pendingOAuthProvider() == SyncProvider::gdrive; }));
    EXPECT_TRUE(waits(gdrive));
    EXPECT_EQ(browser->opened.size(), 2);

    // "Abbrechen" gives it up without an error.
    gdrive->cancelButton()->click();
    drainEvents();
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_TRUE(offers(gdrive));
    EXPECT_FALSE(gdrive->errorBox()->isVisibleTo(gdrive));

    // Left alone, a sign-in ends after five minutes.
    gdrive->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return waits(gdrive); }));
    timers.advance(299s);
    drainEvents();
    EXPECT_TRUE(waits(gdrive));
    timers.advance(1s);
    drainEvents();
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_TRUE(offers(gdrive));
    EXPECT_EQ(gdrive->errorLabel()->text(), QStringLiteral("OAuth-Anmeldung abgelaufen. Bitte erneut versuchen."));
    ownCloudStays();
}

TEST_F(DriveSignInScreen, OnlyACompletedSignInMakesTheDriveActive) {
    QList<QUrl> links;
    browser->followRedirects = true;
    browser->onLink = [&links](const QUrl& link) { links.append(link); };
    OAuthConnectPanel* dropbox = openTile(SyncProvider::dropbox);
    ASSERT_NE(dropbox, nullptr);
    dropbox->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return links.size() == 1; }));
    ownCloudStays();

    // The link the backend page hands on, as the deep-link handling passes it.
    EXPECT_TRUE(runTask(sync->handleOAuthCallback(links.first())));
    drainEvents();
    EXPECT_EQ(sync->activeProvider(), SyncProvider::dropbox);
    EXPECT_EQ(preferences->string(SyncService::providerPreferenceKey()), QStringLiteral("dropbox"));
    ASSERT_TRUE(waitUntil([&] { return screen->section() == SyncSettingsScreen::Section::driveCard; }));
    EXPECT_TRUE(screen->tile(SyncProvider::dropbox)->isSelected());
    // The own cloud, left behind, signed out as a switch does.
    ASSERT_TRUE(waitUntil([&] { return cloud->disconnects == 1; }));
}

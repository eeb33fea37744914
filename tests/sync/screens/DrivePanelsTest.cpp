// The drive sections of the sync settings screen: the sign-in panel (not set up, waiting for
// the browser) and the card of a connected drive with its "Trennen".

#include "app/platform/Environment.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/screens/DriveConnectPanels.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/sync/screens/SyncStatusCard.h"
#include "tests/support/Overrides.h"
#include "tests/sync/FakeSyncBackend.h"
#include "tests/sync/screens/SyncScreenFixture.h"

#include <QLabel>
#include <QPushButton>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Three fixture tests drive the sync settings screen through button clicks and compare widget
// texts and visibility with the state of `sync`. Environment values such as the browser launcher
// and the drive config are replaced first, then the provider or backend is set, and only then is
// the screen opened. Results of a click arrive later, so the tests poll with `waitUntil` before
// checking details. The launcher here records each page and reports success, so no real browser
// starts.
class OpenedPages final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class DrivePanels : public SyncScreenFixture {
protected:
    // The base fixture is set up first, so the recording launcher assigned afterwards is the one
    // left in place for the test.
    void SetUp() override {
        SyncScreenFixture::SetUp();
        browser = std::make_shared<OpenedPages>();
        Environment::current().urlLauncher = browser;
    }
    // Changes the app key alone; the remaining settings keep their defaults. Both callers run it
    // before switching to Dropbox and opening the screen.
    void useDropboxKey(const QString& key) {
        DriveConfig config = DriveConfig::defaults();
        config.dropboxAppKey = key;
        Environment::current().part<DriveConfigReplacement>().config = config;
    }

    // Kept beside the Environment's pointer so that a test can read which pages were opened.
    std::shared_ptr<OpenedPages> browser;
};

}  // namespace

TEST_F(DrivePanels, NotSetUpShowsTheErrorInThePanelAndTheStatus) {
    useDropboxKey(QString());
    runTask(sync->switchProvider(SyncProvider::dropbox));
    SyncSettingsScreen* screen = openScreen();
    OAuthConnectPanel* panel = screen->oauthPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Mit Dropbox verbinden"));
    EXPECT_EQ(panel->connectButton()->text(), QStringLiteral("Bei Dropbox anmelden"));
    EXPECT_TRUE(panel->connectButton()->isEnabled());
    // `isVisibleTo(panel)` asks about visibility relative to the panel. Checking for a hidden box
    // before the click ties its later appearance to that click.
    EXPECT_FALSE(panel->errorBox()->isVisibleTo(panel));
    EXPECT_FALSE(screen->statusCard()->syncButton()->isVisibleTo(screen));

    panel->connectButton()->click();
    // The service's error is awaited before the panel's box. This assertion also guards the
    // dereference of `errorText()` below, which needs a value.
    ASSERT_TRUE(waitUntil([&] { return sync->errorText().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return panel->errorBox()->isVisibleTo(panel); }));
    const QString error = *sync->errorText();
    EXPECT_TRUE(panel->errorBox()->isVisibleTo(panel));
    EXPECT_EQ(panel->errorLabel()->text(), error);
    // Twice: in the panel and, instead of the time, in the status card.
    EXPECT_EQ(screen->statusCard()->statusLabel()->text(), QStringLiteral("Fehler: ") + error);
    // The attempt failed before any page was handed to the launcher.
    EXPECT_TRUE(browser->opened.isEmpty());
}

TEST_F(DrivePanels, PressingWaitsForTheBrowserUntilTheLoginEnds) {
    useDropboxKey(QStringLiteral("app-key"));
    runTask(sync->switchProvider(SyncProvider::dropbox));
    SyncSettingsScreen* screen = openScreen();
    OAuthConnectPanel* panel = screen->oauthPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->hintLabel()->isVisibleTo(panel));
    panel->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sync->isAwaitingOAuth(); }));
    // Waiting for the service alone is not enough: the page and the disabled button are awaited
    // too. The list only grows, so a second page would keep `size() == 1` from becoming true
    // again.
    ASSERT_TRUE(waitUntil([&] { return browser->opened.size() == 1 && !panel->connectButton()->isEnabled(); }));
    EXPECT_EQ(browser->opened.size(), 1);
    EXPECT_FALSE(panel->connectButton()->isEnabled());
    EXPECT_EQ(panel->connectButton()->text(), QStringLiteral("Warte auf Anmeldung..."));
    EXPECT_TRUE(panel->hintLabel()->isVisibleTo(panel));

    // Cancelled on the service, not through the panel, so this also shows that the panel follows
    // the service's state back to its idle look.
    sync->cancelOAuth();
    ASSERT_TRUE(waitUntil([&] { return panel->connectButton()->isEnabled(); }));
    EXPECT_TRUE(panel->connectButton()->isEnabled());
    EXPECT_EQ(panel->connectButton()->text(), QStringLiteral("Bei Dropbox anmelden"));
    EXPECT_FALSE(panel->hintLabel()->isVisibleTo(panel));
}

TEST_F(DrivePanels, ConnectedDriveShowsItsCardAndTrennenGoesBackToLocal) {
    createVault();
    // The test keeps its own reference, so `disconnects` can still be read once the service has
    // moved to the local provider.
    auto drive = std::make_shared<FakeSyncBackend>(SyncProvider::gdrive);
    sync->useBackend(SyncProvider::gdrive, drive);
    SyncSettingsScreen* screen = openScreen();
    CloudDriveCard* card = screen->driveCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Mit Google Drive verbunden"));
    EXPECT_TRUE(screen->statusCard()->syncButton()->isVisibleTo(screen));

    card->disconnectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sync->activeProvider() == SyncProvider::local; }));
    ASSERT_TRUE(waitUntil([&] { return snackbarText() == QStringLiteral("Google Drive getrennt."); }));
    // Exactly one: 0 would mean that only the selection changed, 2 that the drive was signed out
    // twice.
    EXPECT_EQ(drive->disconnects, 1);
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::none);
    EXPECT_TRUE(screen->tile(SyncProvider::local)->isSelected());
}

// Links over the program's real root view while the vault is locked: the unlock screen stays
// on top, and the invitation opens its sharing page once after the unlock.

#include "app/shell/frame/DeepLinkRouter.h"
#include "app/ui/navigation/Navigator.h"
#include "tests/shell/support/RealAppFixture.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

class DeepLinksWhileLocked : public RealAppFixture {
protected:
    void SetUp() override {
        RealAppFixture::SetUp();
        router = new DeepLinkRouter(scope->syncService(), *vault, *app->navigator(), app->navigator());
    }

    // The unlock screen is what shows, with nothing above it.
    void expectUnlockScreenOnTop() {
        EXPECT_EQ(gate()->shownScreen(), StartGate::Screen::unlockScreen);
        EXPECT_EQ(app->navigator()->depth(), 1);
        EXPECT_EQ(app->navigator()->currentPage(), gate());
    }

    int sharingPages() const {
        int count = 0;
        for (int i = 0; i < app->navigator()->depth(); ++i)
            count += app->navigator()->routeOf(app->navigator()->pageAt(i)).name == routes::sharing ? 1 : 0;
        return count;
    }

    DeepLinkRouter* router = nullptr;
};

}  // namespace

// Locked from the start, and locked by hiding the window in the tray: the links wait behind
// the unlock screen (also once the window is back), and the latest opens after the unlock.
TEST_F(DeepLinksWhileLocked, TheUnlockScreenStaysAndTheLinkOpensAfterTheUnlock) {
    for (const bool hiddenInTray : {false, true}) {
        SCOPED_TRACE(hiddenInTray ? "hidden in the tray" : "locked at start");
        if (hiddenInTray) {
            unlock();
            scope->hide();
            settle();
            ASSERT_FALSE(vault->isUnlockedWithData());
        }
        router->handleDeepLink(QUrl("lockmere://invite/AAAA-BBBB-CCCC-DDDD"));
        router->handleDeepLink(QUrl("lockmere://invite/EEEE-FFFF-GGGG-HHHH"));
        router->handleDeepLink(QUrl("lockmere://oauth/dropbox?code=c&state=s"));
        settle();
        if (hiddenInTray) {
            scope->show();
            settle();
        }
        expectUnlockScreenOnTop();
        EXPECT_EQ(scope->syncService().errorText(), std::nullopt);

        unlock();
        settle();
        EXPECT_EQ(sharingPages(), 1);
        EXPECT_EQ(app->navigator()->depth(), 2);
        EXPECT_EQ(app->navigator()->routeOf(app->navigator()->currentPage()).argument, QVariant("EEEE-FFFF-GGGG-HHHH"));

        vault->lockAll();
        settle();
        expectUnlockScreenOnTop();
    }
}

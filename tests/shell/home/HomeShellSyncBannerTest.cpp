// The home screen tells of an expired sync session, outside the sync screen, once, and leads to
// the sign-in; a sign-in that works again takes the banner away.

#include "app/core/errors/Exceptions.h"
#include "app/shell/home/HomeShell.h"
#include "app/sync/screens/SyncAccountBanner.h"
#include "app/sync/screens/SyncSettingsScreen.h"
#include "tests/shell/support/RealAppFixture.h"
#include "tests/sync/FakeSyncBackend.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>

#include <exception>

namespace lockmere::test {
namespace {

class HomeShellSyncBanner : public RealAppFixture {
protected:
    SyncAccountBanner* banner() const {
        auto* shell = app->findChild<HomeShell*>();
        return shell ? shell->findChild<SyncAccountBanner*>() : nullptr;
    }
    // Where the tabs begin inside the home shell: a hidden banner must leave no gap above them.
    int tabsTop() const {
        auto* shell = app->findChild<HomeShell*>();
        shell->layout()->activate();
        return shell->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)->y();
    }
    // One transfer of the open vault whose connection fails with `failure` (none: it works).
    void transfer(std::exception_ptr failure) {
        cloud->connected = false;
        cloud->connectFailure = std::move(failure);
        cloud->files.clear();  // nothing to compare: a working transfer uploads
        runTask(scope->syncService().syncWithProvider(QStringLiteral("{}"), SyncMeta{}, std::nullopt, std::nullopt));
        settle();
    }

    std::shared_ptr<FakeSyncBackend> cloud = std::make_shared<FakeSyncBackend>(SyncProvider::tandrel);
};

TEST_F(HomeShellSyncBanner, AnExpiredSessionIsToldOnTheHomeScreenUntilASignInWorks) {
    scope->syncService().useBackend(SyncProvider::tandrel, cloud);
    unlock();
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(banner()->isHidden());
    EXPECT_EQ(tabsTop(), 0);

    transfer(std::make_exception_ptr(TandrelCloudException(QStringLiteral("401"), ErrorKind::denied)));
    transfer(std::make_exception_ptr(TandrelCloudException(QStringLiteral("401"), ErrorKind::denied)));
    EXPECT_EQ(app->findChildren<SyncAccountBanner*>().size(), 1);
    ASSERT_TRUE(banner()->isVisible());
    EXPECT_FALSE(banner()->isHidden());
    EXPECT_EQ(banner()->titleLabel()->text(), QStringLiteral("Anmeldung abgelaufen"));
    EXPECT_GT(tabsTop(), banner()->height());

    // "Erneut anmelden" opens the sync screen with its sign-in.
    banner()->actionButton()->click();
    settle();
    auto* screen = qobject_cast<SyncSettingsScreen*>(app->navigator()->currentPage());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::cloudForm);

    transfer(nullptr);
    EXPECT_TRUE(banner()->isHidden());
    app->navigator()->pop();
    settle();
    EXPECT_EQ(tabsTop(), 0);
}

}  // namespace
}  // namespace lockmere::test

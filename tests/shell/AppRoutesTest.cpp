/*
 * Checks that route names and home tabs lead to the right screens, using the real services and no
 * vault. Fixed routes are looked up in a table, routes with arguments go through generateRoute(),
 * and tabs come from factories kept in the environment. Screens are recognised by their runtime
 * class name, and the last test clicks through the settings rows in a live navigator.
 */
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/home/HomeTabs.h"
#include "app/shell/password/ForgotPasswordScreen.h"
#include "app/shell/settings/SettingsTile.h"

#include "app/platform/Environment.h"
#include "tests/support/TestSupport.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace lockmere {
namespace {

TEST(AppRoutesTest, TheRouteTableNamesEveryFixedRoute) {
    ServiceScope scope(AppServices::create());
    const auto table = namedRoutes(scope);
    for (const QString& name : {routes::home, routes::setup, routes::unlock, routes::homeShell, routes::entryNew,
                                routes::sync, routes::import, routes::breachCheck})
        EXPECT_TRUE(table.contains(name)) << name.toStdString();
    // The exact size makes the test fail when a route is added to the table but not to the list
    // above.
    EXPECT_EQ(table.size(), 8);
}

TEST(AppRoutesTest, GeneratedRoutesByNameAndArgument) {
    struct Case {
        QString name;
        QVariant argument;
        const char* screen;  // nullptr: no route
    };
    // Sharing opens with or without a code, but the detail and edit pages need an entry id as
    // text: an absent argument or the number 42 yields no page.
    const Case cases[] = {
        {routes::sharing, {}, "lockmere::VaultSharingScreen"},
        {routes::sharing, QStringLiteral("AB12-CD34-EF56-GH78"), "lockmere::VaultSharingScreen"},
        {routes::feedback, {}, "lockmere::FeedbackScreen"},
        {routes::forgotPassword, {}, "lockmere::ForgotPasswordScreen"},
        {routes::entryDetail, QStringLiteral("entry-1"), "lockmere::EntryDetailScreen"},
        {routes::entryDetail, {}, nullptr},
        {routes::entryEdit, QStringLiteral("entry-1"), "lockmere::EntryEditScreen"},
        {routes::entryEdit, 42, nullptr},
        {QStringLiteral("/unknown"), {}, nullptr},
        {routes::setup, {}, nullptr},  // a fixed route is not generated
    };
    ServiceScope scope(AppServices::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The test owns the page it gets. It is deleted at the end of each round, before the scope
        // whose services it was built with.
        std::unique_ptr<QWidget> page(generateRoute(scope, {c.name, c.argument}));
        if (!c.screen) {
            EXPECT_EQ(page, nullptr);
            continue;
        }
        ASSERT_NE(page, nullptr);
        // The meta-object names the most derived class that has Q_OBJECT, namespace included, so
        // the expected strings must be fully qualified.
        EXPECT_STREQ(page->metaObject()->className(), c.screen);
    }
}

// The program's own pages sit in every tab of the home shell, none is left a placeholder.
TEST(AppRoutesTest, EveryHomeTabHasItsScreen) {
    ServiceScope scope(AppServices::create());
    registerHomeTabs(scope);
    const std::pair<HomeTab, const char*> tabs[] = {{HomeTab::vault, "lockmere::VaultListTab"},
                                                    {HomeTab::otp, "lockmere::OtpTab"},
                                                    {HomeTab::generator, "lockmere::GeneratorTab"},
                                                    {HomeTab::settings, "lockmere::SettingsTab"}};
    for (const auto& [tab, screen] : tabs) {
        SCOPED_TRACE(screen);
        std::unique_ptr<QWidget> page(HomeTabPages::create(tab, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), screen);
    }
    // The factories sit in the environment and would outlast the scope they were registered with.
    // Emptying them keeps later tests from building pages on services that are gone.
    for (const auto& [tab, screen] : tabs)
        Environment::current().part<HomeTabFactories>().set(tab, {});
}

// The emergency rows of the settings tab open the emergency screens (signed out here, so they
// send nothing), and the forgotten-password screen's second tab is the recovery tab.
TEST(AppRoutesTest, EmergencyScreensAreWiredIn) {
    ServiceScope scope(AppServices::create());
    // Declared after the scope, so the navigator and its pages are destroyed while the services
    // still exist.
    Navigator navigator;
    navigator.resize(480, 800);
    auto* tab = static_cast<SettingsTab*>(createSettingsTab(scope, {}, nullptr));
    navigator.push(tab);
    navigator.show();
    const std::pair<const char*, const char*> rows[] = {{"Emergency Contacts", "lockmere::EmergencyContactsScreen"},
                                                        {"Emergency Invites", "lockmere::EmergencyInvitesScreen"}};
    for (const auto& [row, screen] : rows) {
        tab->tile(QString::fromLatin1(row))->click();
        // Without a new page on top, the pop below would be aimed at the settings tab itself and
        // the next row would have nothing to click.
        ASSERT_NE(navigator.currentPage(), tab) << row;
        EXPECT_STREQ(navigator.currentPage()->metaObject()->className(), screen);
        navigator.pop();
        // Events left over from the pop are handled before the next row is clicked.
        test::drainEvents();
    }

    std::unique_ptr<QWidget> forgot(createForgotPasswordScreen(scope));
    auto* screen = qobject_cast<ForgotPasswordScreen*>(forgot.get());
    ASSERT_NE(screen, nullptr);
    // Tab indices count from zero, so 1 is the second tab.
    EXPECT_STREQ(screen->tabView()->widget(1)->metaObject()->className(), "lockmere::EmergencyRecoveryScreen");
}

}  // namespace
}  // namespace lockmere

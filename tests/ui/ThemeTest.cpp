#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/SectionLabel.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::runTask;

class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_shared<MemoryPreferences>();
        Platform::setPreferences(prefs);
    }
    void TearDown() override { Platform::setPreferences(nullptr); }

    std::shared_ptr<MemoryPreferences> prefs;
};

TEST_F(ThemeControllerTest, LoadThemeModeByStoredValue) {
    struct Case {
        std::optional<QString> stored;
        ThemeModeOption expected;
        int notifications;
    };
    const Case cases[] = {
        {std::nullopt, ThemeModeOption::dark, 0},
        {QStringLiteral("light"), ThemeModeOption::light, 1},
        {QStringLiteral("system"), ThemeModeOption::system, 1},
        {QStringLiteral("dark"), ThemeModeOption::dark, 1},
        {QStringLiteral("sepia"), ThemeModeOption::dark, 1},
        {QStringLiteral(""), ThemeModeOption::dark, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString());
        prefs->values.clear();
        if (c.stored)
            prefs->setValue(QStringLiteral("theme_mode"), *c.stored);
        ThemeController controller;
        QSignalSpy changed(&controller, &ThemeController::changed);
        runTask(controller.loadThemeMode());
        EXPECT_EQ(controller.themeMode(), c.expected);
        EXPECT_EQ(changed.count(), c.notifications);
    }
}

TEST_F(ThemeControllerTest, SetThemeModeNotifiesAndStoresOnlyChanges) {
    ThemeController controller;
    QSignalSpy changed(&controller, &ThemeController::changed);
    controller.setThemeMode(ThemeModeOption::dark);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs->contains(QStringLiteral("theme_mode")));

    controller.setThemeMode(ThemeModeOption::light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return prefs->contains(QStringLiteral("theme_mode")); }));
    EXPECT_EQ(prefs->values.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("light"));
}

// The colour helpers follow the theme that is active, so `system` follows the operating system.
TEST(ThemeColorsTest, HelpersFollowTheActiveThemeIncludingSystemMode) {
    struct Case {
        ThemeModeOption mode;
        bool systemDark;
        QColor secondary;
        QColor muted;
    };
    const Case cases[] = {
        {ThemeModeOption::dark, false, QColor(0x99, 0x99, 0x99), QColor(0x8A, 0x8A, 0x8A)},
        {ThemeModeOption::light, true, QColor(0x66, 0x66, 0x66), QColor(0x76, 0x76, 0x76)},
        {ThemeModeOption::system, false, QColor(0x66, 0x66, 0x66), QColor(0x76, 0x76, 0x76)},
        {ThemeModeOption::system, true, QColor(0x99, 0x99, 0x99), QColor(0x8A, 0x8A, 0x8A)},
    };
    QWidget page;
    SectionLabel label(QStringLiteral("SICHERHEIT"), std::nullopt, SectionLabel::settingsSpacing(), &page);
    page.show();
    for (const Case& c : cases) {
        setSystemPrefersDarkForTesting(c.systemDark);
        applyAppTheme(themeModeIsDark(c.mode) ? buildDarkTheme() : buildLightTheme());
        EXPECT_EQ(secondaryTextColor(&page), c.secondary);
        EXPECT_EQ(mutedTextColor(&page), c.muted);
        // A section label without its own colour takes the primary colour of the theme in force.
        EXPECT_EQ(label.palette().color(QPalette::WindowText), ThemeColors::of(&page).primary);
    }
    setSystemPrefersDarkForTesting(std::nullopt);
    applyAppTheme(buildDarkTheme());
    EXPECT_EQ(label.contentsMargins(), QMargins(16, 8, 16, 4));
    EXPECT_EQ(label.font().pixelSize(), 13);
    EXPECT_EQ(label.font().weight(), QFont::Bold);
}

}  // namespace
}  // namespace lockmere

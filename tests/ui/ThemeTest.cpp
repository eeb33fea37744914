/*
 * Checks how the theme mode is loaded and stored, which colours the active theme yields, and
 * whether those colours can be read. The controller tests work on a theme_mode value in memory
 * preferences. The colour tests do without a controller: they apply a theme to the application and
 * ask the helpers what holds for a widget. The applied theme and the override of the system's dark
 * setting outlast a single test, so the test that changes them puts them back. The contrast tests
 * only compute on colours and apply no theme.
 */
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/SectionLabel.h"
#include "tests/support/Overrides.h"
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
        Environment::current().preferences = prefs;
    }

    std::shared_ptr<MemoryPreferences> prefs;
};

TEST_F(ThemeControllerTest, LoadThemeModeByStoredValue) {
    struct Case {
        // nullopt means that the key is absent, which is not the same as a stored empty text: the
        // empty text causes a notification, the absent key none.
        std::optional<QString> stored;
        ThemeModeOption expected;
        // Any stored value notifies once, even "dark", which equals the starting mode, and
        // "sepia", which is unknown and falls back to dark.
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
        // A new controller for each case starts in the default mode, so no case sees the mode
        // loaded before it.
        ThemeController controller;
        // Connected before loading, because a spy counts only signals sent after it was made.
        QSignalSpy changed(&controller, &ThemeController::changed);
        runTask(controller.loadThemeMode());
        EXPECT_EQ(controller.themeMode(), c.expected);
        EXPECT_EQ(changed.count(), c.notifications);
    }
}

TEST_F(ThemeControllerTest, SetThemeModeNotifiesAndStoresOnlyChanges) {
    ThemeController controller;
    QSignalSpy changed(&controller, &ThemeController::changed);
    // Dark is already the mode of a new controller, so this call changes nothing: no signal, and
    // no key in the preferences.
    controller.setThemeMode(ThemeModeOption::dark);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs->contains(QStringLiteral("theme_mode")));

    controller.setThemeMode(ThemeModeOption::light);
    EXPECT_EQ(changed.count(), 1);
    // The signal has gone out when setThemeMode() returns, but the write may finish later, so the
    // test waits for the key.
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
    // In the first two cases the system's setting contradicts the chosen mode, so a helper that
    // asked the system would return the wrong grey. The last two differ only in that setting and
    // must differ in colour.
    const Case cases[] = {
        {ThemeModeOption::dark, false, QColor(0x99, 0x99, 0x99), QColor(0x8A, 0x8A, 0x8A)},
        {ThemeModeOption::light, true, QColor(0x66, 0x66, 0x66), QColor(0x6B, 0x6B, 0x6B)},
        {ThemeModeOption::system, false, QColor(0x66, 0x66, 0x66), QColor(0x6B, 0x6B, 0x6B)},
        {ThemeModeOption::system, true, QColor(0x99, 0x99, 0x99), QColor(0x8A, 0x8A, 0x8A)},
    };
    // The page and the label are made once, before the loop, so they have to take on each new
    // theme while they exist.
    QWidget page;
    SectionLabel label(QStringLiteral("SICHERHEIT"), std::nullopt, SectionLabel::settingsSpacing(), &page);
    page.show();
    // Lifts the override on leaving the test by any path, so that later tests see the real system
    // setting.
    const test::OnExit followTheSystem([] { setSystemPrefersDarkForTesting(std::nullopt); });
    for (const Case& c : cases) {
        // Must come before themeModeIsDark(), whose answer for `system` depends on it.
        setSystemPrefersDarkForTesting(c.systemDark);
        applyAppTheme(themeModeIsDark(c.mode) ? buildDarkTheme() : buildLightTheme());
        EXPECT_EQ(secondaryTextColor(&page), c.secondary);
        EXPECT_EQ(mutedTextColor(&page), c.muted);
        // A section label without its own colour takes the primary colour of the theme in force.
        EXPECT_EQ(label.palette().color(QPalette::WindowText), ThemeColors::of(&page).primary);
    }
    setSystemPrefersDarkForTesting(std::nullopt);
    // The guard above resets only the override, so the theme is set back to dark here.
    applyAppTheme(buildDarkTheme());
    // Spacing and font must have survived the theme changes above.
    EXPECT_EQ(label.contentsMargins(), QMargins(16, 8, 16, 4));
    EXPECT_EQ(label.font().pixelSize(), 13);
    EXPECT_EQ(label.font().weight(), QFont::Bold);
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

// Every text colour of both themes is readable (4.5:1) on every background it is used on, and
// the labels on filled buttons on their fill.
TEST(ThemeColorsTest, TextColoursReachAContrastOfFourAndAHalf) {
    using Role = QColor ThemeColors::*;
    // Pointers to members name the colours without a theme, so one table of 13 pairs serves both
    // themes and gives 26 checks.
    const std::pair<Role, Role> pairs[] = {
        {&ThemeColors::onSurface, &ThemeColors::surface},
        {&ThemeColors::onSurface, &ThemeColors::pageBackground},
        {&ThemeColors::secondaryText, &ThemeColors::surface},
        {&ThemeColors::secondaryText, &ThemeColors::pageBackground},
        {&ThemeColors::hint, &ThemeColors::surface},
        {&ThemeColors::hint, &ThemeColors::pageBackground},
        {&ThemeColors::primary, &ThemeColors::surface},
        {&ThemeColors::primary, &ThemeColors::pageBackground},
        {&ThemeColors::error, &ThemeColors::surface},
        {&ThemeColors::error, &ThemeColors::pageBackground},
        {&ThemeColors::onPrimary, &ThemeColors::primary},
        {&ThemeColors::onError, &ThemeColors::error},
        {&ThemeColors::onSnackbar, &ThemeColors::snackbar},
    };
    for (const ThemeColors* colors : {&ThemeColors::darkColors(), &ThemeColors::lightColors()}) {
        for (const auto& [text, background] : pairs) {
            const QColor fore = colors->*text;
            const QColor back = colors->*background;
            // The message names the theme and both colours, since all pairs share this one line.
            EXPECT_GE(contrastRatio(fore, back), kReadableContrast)
                << (colors->dark ? "dark " : "light ") << fore.name().toStdString() << " on "
                << back.name().toStdString();
        }
    }
}

TEST(ThemeColorsTest, ReadableOnMovesAColourJustFarEnough) {
    // Luminance runs from 0 to 1 and 0.05 is added to both sides, so black and white give 1.05 /
    // 0.05 = 21, the highest ratio possible. The grey in the next check, at 4.48, falls just short
    // of 4.5.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.02);
    struct Case {
        QColor color, background;
    };
    // Pure green on white starts at about 1.4 and has to get darker, while the grey on the dark
    // card starts at about 3.0 and has to get lighter. Both directions are therefore covered.
    const Case cases[] = {
        {QColor(0x00, 0xFF, 0x00), Qt::white},                 // "Sehr stark" on the light theme
        {QColor(0x44, 0xCC, 0x44), QColor(0xF5, 0xF5, 0xF5)},  // "Stark" on the light page
        {QColor(0x66, 0x66, 0x66), QColor(0x1A, 0x1A, 0x1A)},  // "Kein Passwort" on a dark card
        {QColor(0x00, 0xDD, 0x44), QColor(0x0A, 0x0A, 0x0A)},  // already readable: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.name().toStdString() + " on " + c.background.name().toStdString());
        const QColor readable = readableOn(c.color, c.background);
        EXPECT_GE(contrastRatio(readable, c.background), kReadableContrast);
        // The last case starts near 10.8 and must come back as the same colour. The others must
        // end between 4.5 and 5.5, so a jump straight to black or white would fail.
        if (contrastRatio(c.color, c.background) >= kReadableContrast)
            EXPECT_EQ(readable, c.color);
        else  // no further than needed: one step back would not do
            EXPECT_LT(contrastRatio(readable, c.background), kReadableContrast + 1.0);
    }
}

}  // namespace
}  // namespace lockmere

#include "app/platform/fakes/FakeLifecycle.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/shell/home/HomeNavigationBar.h"
#include "app/shell/home/HomeShell.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace std::chrono_literals;

namespace {

struct Rendered {
    QImage image;
    QPoint barPoint;                  // on the bar, away from every destination's content
    std::array<QPoint, 4> indicator;  // inside each destination's indicator pill, beside the icon
};

Rendered renderShell(bool dark, int selected) {
    applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
    ManualTimers timers;  // the deferred checks wait until the shell goes
    FakeLifecycle lifecycle;
    auto shell = std::make_unique<HomeShell>(HomeShellHooks{[] { return true; }, [] {}, [] {}, [] {}}, lifecycle,
                                             nullptr, timers);
    shell->resize(480, 720);
    shell->selectHomeTab(selected);
    shell->show();
    test::settleForShot();
    Rendered out;
    out.image = shell->grab().toImage();
    HomeNavigationBar* bar = shell->navigationBar();
    out.barPoint = bar->mapTo(shell.get(), QPoint(2, 40));
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* destination = bar->destination(i);
        out.indicator[i] = destination->mapTo(shell.get(), QPoint(destination->width() / 2 - 24, 28));
    }
    shell.reset();
    test::drainEvents();
    return out;
}

TEST(HomeShellLook, NavigationMarksOnlyTheSelectedTabInBothThemes) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeColors& colors = dark ? ThemeColors::darkColors() : ThemeColors::lightColors();
        const Rendered shot = renderShell(dark, 2);
        EXPECT_EQ(shot.image.pixelColor(shot.barPoint), colors.surface);
        // The primary colour at the indicator's opacity over the surface.
        const QColor tint = shot.image.pixelColor(shot.indicator[2]);
        const double a = colors.navigationIndicatorOpacity;
        EXPECT_NEAR(tint.green(), colors.primary.green() * a + colors.surface.green() * (1 - a), 2);
        EXPECT_NEAR(tint.red(), colors.primary.red() * a + colors.surface.red() * (1 - a), 2);
        for (int index : {0, 1, 3})
            EXPECT_EQ(shot.image.pixelColor(shot.indicator[index]), colors.surface) << index;
    }
}

// Pictures for looking at, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/t/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='HomeShellLook.DISABLED_*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).
TEST(HomeShellLook, DISABLED_Screenshots) {
    const QString dir = test::shotsDir();
    for (bool dark : {true, false}) {
        for (int selected : {0, 3}) {
            const QString name = QStringLiteral("home-shell-%1-tab%2.png").arg(dark ? "dark" : "light").arg(selected);
            EXPECT_TRUE(renderShell(dark, selected).image.save(QDir(dir).filePath(name)));
        }
    }
}

}  // namespace

#include "app/platform/fakes/FakeLifecycle.h"
#include "app/shell/home/HomeNavigationBar.h"
#include "app/shell/home/HomeShell.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// Renders the shell as a person sees it; with LOCKMERE_SCREENSHOT_DIR set the picture is saved
// there for a look.
TEST(HomeShellLookTest, NavigationMarksOnlyTheSelectedTab) {
    QFontDatabase::addApplicationFont(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    FakeLifecycle lifecycle;
    auto shell = std::make_unique<HomeShell>(HomeShellHooks{[] { return true; }, [] {}, [] {}, [] {}}, lifecycle);
    shell->resize(480, 720);
    shell->selectHomeTab(2);
    const QImage image = shell->grab().toImage();
    if (const QByteArray dir = qgetenv("LOCKMERE_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath("home-shell.png"));

    // A point inside the indicator pill, beside the icon: tinted only under the selected tab.
    HomeNavigationBar* bar = shell->navigationBar();
    auto indicatorPoint = [&](int index) {
        QAbstractButton* destination = bar->destination(index);
        return destination->mapTo(shell.get(), QPoint(destination->width() / 2 - 24, 28));
    };
    const QColor barColor = image.pixelColor(bar->mapTo(shell.get(), QPoint(2, 40)));
    EXPECT_NE(image.pixelColor(indicatorPoint(2)), barColor);
    for (int index : {0, 1, 3})
        EXPECT_EQ(image.pixelColor(indicatorPoint(index)), barColor) << index;

    shell.reset();
    lockmere::test::processEventsFor(5);
}

}  // namespace

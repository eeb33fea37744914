// Screenshots of the update dialog for looking at it, not a check: disabled by default, run
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_integration --gtest_also_run_disabled_tests
//       --gtest_filter='*UpdateScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/integration/update/UpdateDialog.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/integration/update/UpdateFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"

#include <QCoreApplication>

namespace lockmere::test {
namespace {

using standin::UpdateReply;

// The bool parameter picks the theme and the file name's suffix together, so the two runs write
// separate pictures instead of replacing each other's.
class UpdateScreenshots : public UpdateFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        AppFonts::load();
        applyAppTheme(GetParam() ? buildDarkTheme() : buildLightTheme());
        window.resize(480, 800);
        window.show();
    }
    // Lets the interface settle before the widget is drawn, then writes it as, for example,
    // `update-offer-dark.png`; a failed write fails the test and names the path.
    void save(const QString& name, QWidget* widget) {
        test::settleForShot();
        const QString path =
            QDir(test::shotsDir())
                .filePath(name + (GetParam() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    QWidget window;
    // The theme belongs to the whole application, so a light run has to put the dark one back for
    // the tests that follow.
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // set in SetUp
};

TEST_P(UpdateScreenshots, DISABLED_Dialog) {
    UpdateInfo info = offer("/setup.exe", QByteArray(1000, 'i'));
    info.releaseNotes =
        QStringLiteral("• Schnellere Synchronisierung\n• Neue Kategorien für Einträge\n• Fehlerbehebungen");
    {
        // The dialog shares ownership of its service. Each block builds its own pair, so the
        // second dialog starts without anything left from the finished download.
        UpdateDialog dialog(info, std::make_shared<UpdateService>(environment()), &window);
        dialog.show();
        save(QStringLiteral("update-offer"), &dialog);
        runTask(dialog.startDownload());
        save(QStringLiteral("update-ready"), &dialog);
    }
    {
        // Replaces the complete reply of the same path: 420 of the announced 1000 bytes arrive, so
        // progress rests at 0.42, just past the 0.4 awaited below, and the picture shows a
        // half-filled bar.
        server->answer("/setup.exe", UpdateReply{200, QByteArray(1000, 'i'), "application/octet-stream", true, 420});
        // Has to come before environment(), which copies the limit into the service's settings.
        stallTimeout = std::chrono::milliseconds(3000);
        UpdateDialog dialog(info, std::make_shared<UpdateService>(environment()), &window);
        dialog.show();
        QCoro::Task<void> download = dialog.startDownload();
        waitUntil([&] { return dialog.progress() > 0.4; });
        save(QStringLiteral("update-downloading"), &dialog);
        runTask(std::move(download));
        save(QStringLiteral("update-error"), &dialog);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, UpdateScreenshots, ::testing::Bool());

}  // namespace
}  // namespace lockmere::test

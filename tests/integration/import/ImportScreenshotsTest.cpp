// Screenshots of the import screen for looking at them, not a check: disabled by default, run
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_integration --gtest_also_run_disabled_tests
//       --gtest_filter='*ImportScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/integration/import/ImportPipeline.h"
#include "app/integration/import/screen/ImportScreen.h"
#include "app/integration/import/screen/ImportVaultPasswordDialog.h"
#include "app/integration/import/screen/KdbxPasswordDialog.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/integration/import/ImportFixture.h"
#include "tests/integration/import/KdbxTestWriter.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>

namespace lockmere {
namespace {

using namespace test;

// Drives one import screen through its states and saves a PNG of each, once for every pairing of
// theme and window width. SetUp loads the fonts and applies the theme before the base fixture is
// set up. save() lets the UI settle, grabs the widget and builds the file name from state, width
// and theme, so the runs don't overwrite each other's pictures. The steps share one screen and its
// pipeline, so each starts from what the previous one left and their order matters.
class ImportScreenshots : public ImportFixture, public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    void SetUp() override {
        AppFonts::load();
        applyAppTheme(dark() ? buildDarkTheme() : buildLightTheme());
        ImportFixture::SetUp();
    }
    bool dark() const { return std::get<0>(GetParam()); }
    int width() const { return std::get<1>(GetParam()); }
    void save(QWidget* widget, const QString& name) {
        test::settleForShot();
        const QString path = QDir(test::shotsDir())
                                 .filePath(name + QStringLiteral("-%1").arg(width()) +
                                           (dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        // A failed write is reported with its path but does not stop the test, so the remaining
        // shots are still taken.
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // set in SetUp
};

TEST_P(ImportScreenshots, DISABLED_ImportScreen) {
    ImportScreen screen(*service);
    screen.resize(width(), 800);
    screen.show();
    save(&screen, QStringLiteral("import-empty"));

    screen.pipeline().chooseFormat(ImportFormat::bitwarden);
    save(&screen, QStringLiteral("import-source"));

    const QString good = writeFile(QStringLiteral("bitwarden_export_2024-06-01_sehr_langer_dateiname.csv"),
                                   "name,login_password\r\nA,1\r\nB,2\r\nC,3\r\n");
    screen.pipeline().chooseFile(good);
    runTask(screen.pipeline()._runImport());
    // The empty file follows a good one so that the next shot can hold a message as well as a
    // success.
    screen.pipeline().chooseFile(writeFile(QStringLiteral("leer.csv"), ""));
    runTask(screen.pipeline()._runImport());
    // grab() paints the widget at its current size only, so the window is made taller to get more
    // of the content into the picture.
    screen.resize(width(), 1500);
    save(&screen, QStringLiteral("import-message-and-success"));
    screen.resize(width(), 720);
    screen.pipeline().chooseFile(good);
    runTask(screen.pipeline()._runImport());
    save(&screen, QStringLiteral("import-success-720"));

    // Busy: the KDBX dialog stays open while the screen shows progress.
    screen.resize(width(), 800);
    screen.pipeline().chooseFormat(ImportFormat::kdbx);
    // One byte is enough here: the dialog is rejected below before a password could be used on the
    // file.
    screen.pipeline().chooseFile(writeFile(QStringLiteral("db.kdbx"), "x"));
    if (auto* scroll = screen.findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(test::childNamed<QPushButton>(&screen, "importButton"));
    // Clicked instead of awaited through runTask, because the import cannot finish until the
    // dialog is answered and both shots are needed before that.
    test::childNamed<QPushButton>(&screen, "importButton")->click();
    test::settleForShot();
    KdbxPasswordDialog* dialog = nullptr;
    // click() returns no dialog, so it is looked up among the top-level windows; the visibility
    // check passes over hidden ones.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<KdbxPasswordDialog*>(widget); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    save(&screen, QStringLiteral("import-busy"));
    save(dialog, QStringLiteral("import-kdbx-dialog"));
    // Ends the waiting import, and the settling lets it wind down before the pipeline is used
    // again.
    dialog->reject();
    test::settleForShot();

    ImportVaultPasswordDialog vaultDialog(&screen);
    vaultDialog.show();
    save(&vaultDialog, QStringLiteral("import-vault-dialog"));

    vaultDialog.close();

    // The wrong-key text is the longest message the card shows.
    screen.resize(width(), 1500);
    // Answers the password question without a dialog. The database is written with "kp", so
    // "falsch" cannot open it.
    screen.pipeline().setKdbxPasswordPrompt(answering(QStringLiteral("falsch")));
    screen.pipeline().chooseFile(
        writeFile(QStringLiteral("kp.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes));
    runTask(screen.pipeline()._runImport());
    save(&screen, QStringLiteral("import-kdbx-wrong-key"));
}

// Two themes times three widths give six runs, with names such as Dark380 or Light1500.
INSTANTIATE_TEST_SUITE_P(ThemesAndWidths, ImportScreenshots,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(380, 480, 1500)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace lockmere

// Screenshots of the export sheet and dialogs for looking at them, not a check: disabled by
// default, run
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_integration --gtest_also_run_disabled_tests
//       --gtest_filter='*ExportScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/integration/export/ExportFormatSheet.h"
#include "app/integration/export/VaultExport.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using namespace test;

// The parameter pair is the dark theme flag and the window width in pixels; the height stays at
// 800.
class ExportScreenshots : public ::testing::TestWithParam<std::tuple<bool, int>> {
protected:
    void SetUp() override {
        AppFonts::load();
        applyAppTheme(dark() ? buildDarkTheme() : buildLightTheme());
        window.resize(std::get<1>(GetParam()), 800);
        window.show();
    }
    bool dark() const { return std::get<0>(GetParam()); }
    // Builds names such as "export-sheet-380-dark.png", so runs with other parameters don't
    // overwrite each other. Without a widget the whole window is grabbed.
    void save(const QString& name, QWidget* widget = nullptr) {
        test::settleForShot();
        const QString path = QDir(test::shotsDir())
                                 .filePath(name + QStringLiteral("-%1").arg(std::get<1>(GetParam())) +
                                           (dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        EXPECT_TRUE((widget ? widget : &window)->grab().save(path)) << path.toStdString();
    }
    // Must run between two dialog shots: the next one takes the first QDialog found under the
    // window, which could otherwise still be the old one.
    void closeDialogs() {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            dialog->reject();
        test::settleForShot();
    }
    QWidget window;
    const test::OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // set in SetUp
};

TEST_P(ExportScreenshots, DISABLED_SheetAndDialogs) {
    // A QCoro task starts running when it is called, so the sheet opens without being awaited. The
    // null service suffices because the sheet is closed before an export is chosen.
    QCoro::Task<void> sheet = ExportFormatSheet::run(&window, nullptr, ExportDialogs::standard());
    save(QStringLiteral("export-sheet"));
    // Dismissed without a choice: nothing runs.
    window.findChild<BottomSheet*>()->close();
    test::settleForShot();

    const ExportDialogs dialogs = ExportDialogs::standard();
    // The task is kept in a variable, not awaited, since it would only finish once the dialog is
    // answered.
    QCoro::Task<bool> warning = dialogs.confirmPlaintextExport(&window);
    test::settleForShot();
    save(QStringLiteral("export-csv-warning"), window.findChild<QDialog*>());
    closeDialogs();
    QCoro::Task<std::optional<bool>> seeds = dialogs.includeTotpSeeds(&window, 3);
    test::settleForShot();
    save(QStringLiteral("export-seed-question"), window.findChild<QDialog*>());
    closeDialogs();
}

// Two themes times three widths give six runs, each with three pictures.
INSTANTIATE_TEST_SUITE_P(ThemesAndWidths, ExportScreenshots,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(380, 480, 1500)));

}  // namespace
}  // namespace lockmere

// Screenshots of the access and entry screens in the program's real root view, for looking at
// them, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='AppScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/entries/edit/EntryEditScreen.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/integration/export/VaultExport.h"
#include "app/platform/Environment.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/password/ChangeMasterPasswordDialog.h"
#include "app/shell/sharing/SyncSharingCloud.h"
#include "app/shell/vaults/ServiceVaultOperations.h"
#include "app/ui/dialogs/AppDialog.h"
#include "tests/shell/support/RealAppFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QSlider>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Fixture on the real root view whose shots share one file name suffix per pass, so every image
// tells which size and theme it was taken in.
class AppScreenshots : public RealAppFixture {
protected:
    // Lets the widget settle before grabbing it, then builds the file name from the shot's name
    // and the current suffix: "app-unlock" with "-380x560-dark" becomes
    // "app-unlock-380x560-dark.png". A failed write is reported with its path but does not end the
    // test, so the later shots are still taken.
    void save(QWidget* widget, const QString& name) {
        test::settleForShot();
        const QString path = QDir(test::shotsDir()).filePath(name + suffix + QStringLiteral(".png"));
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    // Must be set before the first save of a pass; with the same suffix two passes would overwrite
    // each other's images.
    QString suffix;
};

// Makes four passes, two themes by two sizes. Each pass has to begin with a locked vault, because
// its first shot is the unlock screen, and so it ends by locking again.
TEST_F(AppScreenshots, DISABLED_AccessAndEntryScreens) {
    Environment::current().part<GeneratorTab::Fade>().ms = 1;
    for (const bool dark : {true, false}) {
        theme->setThemeMode(dark ? ThemeModeOption::dark : ThemeModeOption::light);
        for (const QSize size : {QSize(380, 560), QSize(480, 720)}) {
            suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
            scope->resize(size);
            settle();
            save(scope.get(), QStringLiteral("app-unlock"));

            unlock();
            auto* shell = qobject_cast<HomeShell*>(gate()->currentScreen());
            ASSERT_NE(shell, nullptr);
            shell->selectHomeTab(2);
            auto* generator = qobject_cast<GeneratorTab*>(shell->page(2));
            ASSERT_NE(generator, nullptr);
            test::childNamed<QSlider>(generator, "generatorLength")->setValue(128);
            // A new length starts a fade, and grabbing before it ends would catch a half-drawn
            // password.
            ASSERT_TRUE(waitUntil([&] { return !generator->isFading(); }));
            save(scope.get(), QStringLiteral("app-generator-128"));
            test::childNamed<QSlider>(generator, "generatorLength")->setValue(20);
            ASSERT_TRUE(waitUntil([&] { return !generator->isFading(); }));
            shell->selectHomeTab(0);

            auto* editor = qobject_cast<EntryEditScreen*>(app->navigator()->pushNamed(routes::entryEdit, entryId));
            ASSERT_NE(editor, nullptr);
            // The action is found by its German tooltip. If that text changes, nothing is
            // triggered and the shot shows the password still hidden, without a failure.
            for (QAction* action : test::childNamed<QLineEdit>(editor, "entryPassword")->actions()) {
                if (action->toolTip() == QStringLiteral("Passwort anzeigen"))
                    action->trigger();
            }
            save(scope.get(), QStringLiteral("app-entry-edit"));
            app->navigator()->pop();

            QWidget* import = app->navigator()->pushNamed(routes::import);
            ASSERT_NE(import, nullptr);
            settle();
            // The tile is picked by its class name at run time, and the loop stops at the first
            // match, since one chosen source is enough. Without a match the shot shows no choice.
            for (QAbstractButton* tile : import->findChildren<QAbstractButton*>()) {
                if (tile->metaObject()->className() == QByteArray("lockmere::ImportSourceTile")) {
                    tile->click();
                    break;
                }
            }
            save(scope.get(), QStringLiteral("app-import-chosen"));
            app->navigator()->pop();

            ServiceVaultOperations operations(vault, sharingCloudOf(scope->syncService()));
            auto* change = new ChangeMasterPasswordDialog(operations, shell);
            change->open();
            save(change, QStringLiteral("app-change-password"));
            change->reject();
            // Deleted by hand while `operations`, a local of this pass that the dialog was built
            // with, still exists.
            delete change;

            // The task stays pending while its dialog is on screen. Closing the dialog comes
            // before `runTask`, which would otherwise wait for an answer nobody gives.
            auto seeds = ExportDialogs::standard().includeTotpSeeds(shell, 3);
            test::settleForShot();
            if (auto* dialog = visibleDialogOf<AppDialog>())
                save(dialog, QStringLiteral("app-export-seeds"));
            closeVisibleDialogs();
            runTask(std::move(seeds));

            vault->lockAll();
            settle();
        }
    }
    // The last pass leaves the light theme on, so the dark one is put back.
    theme->setThemeMode(ThemeModeOption::dark);
}

}  // namespace

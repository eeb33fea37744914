// Screenshots of the sync screens in both themes; not a check. Run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_sync --gtest_also_run_disabled_tests
//       --gtest_filter='SyncScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/platform/network/TransportErrors.h"
#include "app/sync/screens/CloudAccountForm.h"
#include "app/sync/screens/CloudResetRequestScreen.h"
#include "app/sync/screens/SyncErrorState.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/sync/FakeSyncBackend.h"
#include "tests/sync/screens/SyncScreenFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace lockmere::test {
namespace {

// Adds the picture helpers to the shared fixture. The timers are never advanced in this class, so
// no retry can start a sync between two pictures.
class SyncScreenshots : public SyncScreenFixture {
protected:
    // Grabs the whole root and not just the screen, so overlays such as snack bars are in the
    // picture. The expectation only catches a file that could not be written; the pixels are
    // compared with nothing.
    void save(const QString& name) {
        test::settleForShot();
        const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(root->grab().save(path)) << path.toStdString();
    }
    // Settling comes first because the scroll bar knows its maximum only after the layout has run.
    // Before that the call could stop short of the end.
    void scrollToEnd(QWidget* screen) {
        test::settleForShot();
        if (auto* scroll = screen->findChild<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    // Pops down to the fixture's base page, which has to stay. The snack bar is hidden by hand
    // since it would otherwise run on into the next picture.
    void closeAll() {
        while (navigator->depth() > 1)
            navigator->pop();
        if (SnackbarHost* host = SnackbarHost::of(navigator))
            host->hideCurrent();
        test::settleForShot();
        // Deferred deletes are delivered explicitly, for all receivers, so closed screens are
        // really gone before the provider changes under them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each size ends with the light theme, so without this a later test in the same process would
    // start with it.
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // the tests switch it
};

// Runs four passes, two sizes by two themes, and takes every screen in each. The steps within a
// pass build on each other: the provider set or the backend installed in one block is what the
// next screen opens with.
TEST_F(SyncScreenshots, DISABLED_AllScreens) {
    createVault();
    for (const QSize size : {QSize(380, 560), QSize(480, 720)})
        for (bool dark : {true, false}) {
            applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
            root->resize(size);
            navigator->resize(size);
            // Gives for example "-380-dark", so the file is sync-local-380-dark.png. Without size
            // and theme in the name each pass would overwrite the one before.
            const QString suffix =
                QStringLiteral("-%1-").arg(size.width()) + (dark ? QStringLiteral("dark") : QStringLiteral("light"));

            // Local only.
            runTask(sync->switchProvider(SyncProvider::local));
            openScreen();
            save(QStringLiteral("sync-local") + suffix);
            showSnackbar(navigator, QStringLiteral("Synchronisation fehlgeschlagen"), 4000,
                         {.background = brand::danger});
            save(QStringLiteral("snackbar-error") + suffix);
            showSnackbar(navigator, QStringLiteral("Konto erstellt"), 4000, {.background = brand::accent});
            save(QStringLiteral("snackbar-success") + suffix);
            closeAll();

            // The own cloud, not signed in: the form, then registration with an error.
            runTask(sync->switchProvider(SyncProvider::tandrel));
            // Valid only until closeAll deletes the screen, which is why the pointer is assigned
            // again after the backend is installed.
            SyncSettingsScreen* screen = openScreen();
            save(QStringLiteral("sync-cloud-login") + suffix);
            CloudAccountForm* form = screen->cloudForm();
            form->switchMode();
            form->emailField()->setText(QStringLiteral("anna@example.org"));
            runTask(form->submitCloudAccountForm());  // no password: nothing is sent
            form->fillGeneratedPassword();
            save(QStringLiteral("sync-cloud-register-error") + suffix);
            closeAll();

            // Connected (a scripted backend), with the banner after a network failure.
            auto backend = std::make_shared<FakeSyncBackend>(SyncProvider::tandrel);
            sync->useBackend(SyncProvider::tandrel, backend);
            screen = openScreen();
            save(QStringLiteral("sync-cloud-card") + suffix);
            // Set only after the card was taken, so that picture shows the connected state without
            // an error. Two failing runs follow, which takes the banner past its first wait.
            backend->failure = std::make_exception_ptr(SocketException(QStringLiteral("down")));
            runTask(screen->syncNow());
            runTask(screen->syncNow());
            scrollToEnd(screen);
            save(QStringLiteral("sync-banner-network") + suffix);
            // Reported straight to the state, since the scripted backend fails only in the
            // transfer. It replaces the network failure in the same banner, so no second screen is
            // needed.
            screen->errorState().reportSyncFailure(
                QStringLiteral("Synchronisation abgeschlossen, aber lokale Aktualisierung fehlgeschlagen."),
                SyncErrorKind::applyFailed);
            scrollToEnd(screen);
            save(QStringLiteral("sync-banner-apply") + suffix);
            closeAll();

            // A drive: its sign-in panel, then connected.
            runTask(sync->switchProvider(SyncProvider::gdrive));
            openScreen();
            save(QStringLiteral("sync-drive-signin") + suffix);
            closeAll();
            // Installing a backend stands in for a finished sign-in, so the card appears without a
            // browser or an account.
            sync->useBackend(SyncProvider::onedrive, std::make_shared<FakeSyncBackend>(SyncProvider::onedrive));
            openScreen();
            save(QStringLiteral("sync-drive-card") + suffix);
            closeAll();

            // The account-deletion request, with an answer.
            auto* page = new Page(QStringLiteral("Passwort vergessen?"));
            auto* reset = new CloudResetRequestScreen;
            page->setBody(reset);
            navigator->push(page);
            save(QStringLiteral("cloud-reset-request") + suffix);
            // The text has no @ and is no address, so the form answers with the error this picture
            // is for.
            reset->emailField()->setText(QStringLiteral("keine-adresse"));
            runTask(reset->requestCloudDeletion());
            save(QStringLiteral("cloud-reset-request-error") + suffix);
            closeAll();
            runTask(sync->switchProvider(SyncProvider::local));
        }
}

}  // namespace
}  // namespace lockmere::test

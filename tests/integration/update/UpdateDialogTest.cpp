/*
 * Drives the update dialog and the automatic and manual checks around it against a test server,
 * with replaced timers and preferences. Some tests open a dialog directly on an offered update;
 * others let a check ask the server and then look for the dialog it opens. Tasks that should
 * simply finish are run to the end at once, while those that wait for a timer or a click are held
 * in a variable, so that the test can look at the state in between. The host window and the
 * preferences are shared by the fixture and each test gets new ones.
 */
#include "app/integration/update/ManualUpdateCheck.h"
#include "app/integration/update/UpdateChecks.h"
#include "app/integration/update/UpdateDialog.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "tests/integration/update/UpdateFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace lockmere::test {
namespace {

using standin::UpdateReply;

// Adds the parent window and helpers that read the dialog as a user sees it, by visible buttons
// and labels.
class UpdateDialogFixture : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        host.resize(480, 800);
        host.show();
        prefs = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = prefs;
        // The checks make their service environment through this factory, which refers to the
        // fixture. It may therefore be used only while the test is running.
        Environment::current().part<UpdateChecks::EnvironmentFactory>().make = [this] { return environment(); };
    }
    // A failed assertion can leave a dialog open over the host, so it is closed here while the
    // host still exists.
    void TearDown() override { closeVisibleDialogs(); }

    // Opens the dialog with a service of its own, without going through a check. The caller owns
    // it although the host is its parent: it is destroyed first and so removes itself from the
    // host.
    std::unique_ptr<UpdateDialog> dialogFor(const UpdateInfo& info) {
        auto dialog = std::make_unique<UpdateDialog>(info, std::make_shared<UpdateService>(environment()), &host);
        dialog->show();
        drainEvents();
        return dialog;
    }

    // Gives the captions of the visible buttons in the fixed order of this list, not in layout
    // order, so the comparisons don't depend on how the dialog is arranged.
    static QStringList shownActions(const UpdateDialog& dialog) {
        QStringList shown;
        for (QPushButton* b : {test::childNamed<QPushButton>(&dialog, "updateLaterButton"),
                               test::childNamed<QPushButton>(&dialog, "updateDownloadButton"),
                               test::childNamed<QPushButton>(&dialog, "updateCancelButton"),
                               test::childNamed<QPushButton>(&dialog, "updateInstallButton")}) {
            if (b->isVisible())
                shown << b->text();
        }
        return shown;
    }

    // An empty text stands for a hidden label, so a message that is set but not shown counts as
    // absent. The label itself has to exist in the dialog.
    static QString errorLine(const UpdateDialog& dialog) {
        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("updateError"));
        return label->isVisible() ? label->text() : QString();
    }

    QWidget host;
    std::shared_ptr<MemoryPreferences> prefs;
};

TEST_F(UpdateDialogFixture, DownloadThenInstall) {
    const UpdateInfo info = offer("/setup.exe", QByteArray(30000, 'i'));
    auto dialog = dialogFor(info);
    EXPECT_EQ(shownActions(*dialog), (QStringList{"Später", "Herunterladen"}));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("updateLatest"))->text(),
              QStringLiteral("Version 9.0.0 ist verfügbar."));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("updateCurrent"))->text(),
              QStringLiteral("Aktuelle Version: 1.8.6"));

    runTask(dialog->startDownload());
    EXPECT_TRUE(dialog->isReady());
    EXPECT_FALSE(dialog->isDownloading());
    EXPECT_EQ(dialog->progress(), 1.0);
    EXPECT_EQ(shownActions(*dialog), (QStringList{"Abbrechen", "Jetzt installieren (App wird beendet)"}));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("updateReady"))->isVisible());

    // Held and not run to the end, since the installation waits for the exit delay after starting
    // the installer. The installer must already be started when the call returns; the exit with
    // code 0 follows once the timers have moved on.
    QCoro::Task<void> install = dialog->startInstall();
    ASSERT_EQ(started.size(), 1);
    timers.advance(environment().exitDelay);
    runTask(std::move(install));
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(UpdateDialogFixture, FailedDownloadOffersItAgain) {
    UpdateInfo info = offer("/setup.exe", QByteArray(30000, 'i'));
    // Has the 64 digits of a SHA-256 in hex but doesn't match the 30000 bytes served, so the
    // transfer works and the check of the file fails. No file may stay in the folder.
    info.exeSha256 = QString(64, QLatin1Char('f'));
    auto dialog = dialogFor(info);
    runTask(dialog->startDownload());
    EXPECT_FALSE(dialog->isReady());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Download fehlgeschlagen. Bitte Verbindung prüfen."));
    // The label puts "Fehler: " in front of the text that errorText() returns, which is why the
    // two expectations differ.
    EXPECT_EQ(errorLine(*dialog), QStringLiteral("Fehler: Download fehlgeschlagen. Bitte Verbindung prüfen."));
    EXPECT_EQ(shownActions(*dialog), (QStringList{"Später", "Herunterladen"}));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(UpdateDialogFixture, FailedInstallStaysReady) {
    const UpdateInfo info = offer("/setup.exe", QByteArray(100, 'i'));
    auto dialog = dialogFor(info);
    runTask(dialog->startDownload());
    ASSERT_TRUE(dialog->isReady());
    // Takes the downloaded file away between the download and the installation, so that there is
    // nothing to start. The dialog has to stay open and ready for another try.
    for (const QString& name : filesInFolder())
        QFile::remove(QDir(folder).filePath(name));
    runTask(dialog->startInstall());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(dialog->isReady());
    EXPECT_EQ(errorLine(*dialog), QStringLiteral("Fehler: Installation fehlgeschlagen. Bitte erneut versuchen."));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(UpdateDialogFixture, NothingClosesItWhileDownloading) {
    UpdateInfo info = offer("/setup.exe", QByteArray(100, 'i'));
    // Set after offer(), so that this reply is the one used for the path.
    server->answer("/setup.exe", UpdateReply{200, QByteArray(100, 'i'), "application/octet-stream", true, 10});
    auto dialog = dialogFor(info);
    // Keeps the download pending, so the dialog can be examined while it runs: no button is
    // visible and reject() has no effect.
    QCoro::Task<void> download = dialog->startDownload();
    ASSERT_TRUE(dialog->isDownloading());
    EXPECT_TRUE(shownActions(*dialog).isEmpty());
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    // The server stalls: the download is given up after the stall limit.
    advanceOnceRequested("/setup.exe", 1, stallTimeout);
    runTask(std::move(download));
    EXPECT_FALSE(dialog->isDownloading());
    EXPECT_TRUE(dialog->errorText().has_value());
    // The same call that was ignored above now closes the dialog, which shows that only the
    // running download held it open.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateDialogFixture, AutomaticCheckRecordsItsTimeAndOffersAnUpdate) {
    // Taken before the check, so the recorded time in milliseconds must be equal or later.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // No answer: nothing shown, the time recorded all the same.
    runTask(UpdateChecks::_autoCheckForUpdate(&host, [] { return true; }));
    EXPECT_EQ(visibleDialogOf<UpdateDialog>(), nullptr);
    ASSERT_TRUE(prefs->values.contains(QStringLiteral("last_update_check")));
    EXPECT_GE(prefs->values.value(QStringLiteral("last_update_check")).toLongLong(), before);

    // Version 2.0 is newer than the 1.8.6 the tests run as. The file address points to the test
    // server.
    const QByteArray reply = "{\"version\":\"2.0\",\"windows\":{\"exe\":\"" + server->url("/s.exe").toUtf8() + "\"}}";
    server->answer("/api/version", UpdateReply::json(200, reply));
    // The shell went away meanwhile: no dialog.
    runTask(UpdateChecks::_autoCheckForUpdate(&host, [] { return false; }));
    EXPECT_EQ(visibleDialogOf<UpdateDialog>(), nullptr);

    // Still shown: the dialog opens over it and the check waits until it is closed.
    bool done = false;
    // A coroutine without captures: what it needs is passed in and kept with it. `done` is passed
    // by reference and so has to outlive the task.
    auto run = [](QPointer<QWidget> shell, bool& finished) -> QCoro::Task<void> {
        co_await UpdateChecks::_autoCheckForUpdate(shell, [] { return true; });
        finished = true;
    };
    QCoro::Task<void> check = run(&host, done);
    // The dialog appears only after the server has answered, so the test has to wait for it. It
    // opens although a check time was recorded just before, so the recorded time doesn't hold back
    // this call.
    ASSERT_TRUE(waitUntil([] { return visibleDialogOf<UpdateDialog>() != nullptr; }));
    EXPECT_FALSE(done);
    // The click closes the dialog and lets the check go on; without it the task would have nothing
    // to end its wait.
    test::childNamed<QPushButton>(visibleDialogOf<UpdateDialog>(), "updateLaterButton")->click();
    runTask(std::move(check));
    EXPECT_TRUE(done);
}

TEST_F(UpdateDialogFixture, ManualCheckAnswersNoneCurrentOrNewer) {
    // One object serves all three checks and then the dialog. The results are nothing for no
    // answer, false for the same version and true for a newer one.
    auto manual = std::make_shared<ManualUpdateCheck>();
    EXPECT_EQ(runTask(ManualUpdateCheck::check(manual)), std::nullopt);
    server->answer("/api/version", UpdateReply::json(200, R"({"version":"1.8.6"})"));
    EXPECT_EQ(runTask(ManualUpdateCheck::check(manual)), std::optional<bool>(false));
    const QByteArray reply = "{\"version\":\"1.9\",\"windows\":{\"exe\":\"" + server->url("/s.exe").toUtf8() + "\"}}";
    server->answer("/api/version", UpdateReply::json(200, reply));
    EXPECT_EQ(runTask(ManualUpdateCheck::check(manual)), std::optional<bool>(true));
    // Gets no update details as an argument, so it depends on the successful check just before.
    // The task is held because it lasts until the dialog is closed.
    QCoro::Task<void> shown = ManualUpdateCheck::showDialog(manual, &host);
    ASSERT_TRUE(waitUntil([] { return visibleDialogOf<UpdateDialog>() != nullptr; }));
    test::childNamed<QPushButton>(visibleDialogOf<UpdateDialog>(), "updateLaterButton")->click();
    runTask(std::move(shown));
}

}  // namespace
}  // namespace lockmere::test

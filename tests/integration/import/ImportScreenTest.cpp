/*
 * Drives ImportScreen the way a user does, with clicks on source tiles and buttons and typing in
 * the password dialogs, and checks which cards, rows and texts are visible afterwards. The file
 * dialog is replaced by a picker function that the test sets before it clicks. Picking a file and
 * importing go on after the click returns, so the tests wait for the pipeline's state or for a
 * dialog to appear before they look at the screen. The imports themselves run against the
 * fixture's unlocked vault, whose titles show what was really added.
 */
#include "app/integration/import/ImportPipeline.h"
#include "app/integration/import/screen/ImportScreen.h"
#include "app/integration/import/screen/ImportSourceTile.h"
#include "app/integration/import/screen/ImportVaultPasswordDialog.h"
#include "app/integration/import/screen/KdbxPasswordDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "tests/integration/import/ImportFixture.h"
#include "tests/integration/import/KdbxTestWriter.h"
#include "tests/support/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>

namespace lockmere {
namespace {

using namespace test;

// Finds a visible top-level dialog of the given type, or returns nullptr. Callers poll it with
// waitUntil, because the dialog opens some time after the click. The visibility check passes over
// a dialog that is closed but not deleted yet.
template <typename Dialog>
Dialog* openDialogOf() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> pickedFile(std::optional<QString> path) { co_return path; }
QCoro::Task<std::optional<QString>> failingPicker() {
    throw std::runtime_error("kein Dateisystem");
    // Not reached, but the co_return makes this function a coroutine. The exception then travels
    // in the task and comes out where it is awaited, as with a picker that fails while it runs.
    // Without it the call itself would throw.
    co_return std::nullopt;
}

class ImportScreenTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        screen = std::make_unique<ImportScreen>(*service);
        screen->pipeline().setKeyDeriver([](QString password, KdfParams kdf) { return deriveKey(password, kdf); });
        // Tall on purpose for the tests that click through the whole screen; the test about
        // scrolling sets a smaller height of its own.
        screen->resize(480, 1400);
        screen->show();
        // Until a test picks a file, the picker behaves like a cancelled dialog, so no real file
        // dialog opens.
        pickNext(std::nullopt);
    }
    void TearDown() override {
        // The screen works on *service and has to go first. Events still queued are then run while
        // the service exists.
        screen.reset();
        drainEvents();
        ImportFixture::TearDown();
    }

    // The next "Datei wählen" returns `path` and records the source it was asked for.
    void pickNext(std::optional<QString> path) {
        // The path is captured by value because the picker runs at a later click, after pickNext
        // has returned.
        screen->setFilePicker([this, path](QWidget*, ImportFormat format) {
            askedFor = format;
            return pickedFile(path);
        });
    }
    void tap(ImportFormat format) { QTest::mouseClick(screen->sourceTile(format), Qt::LeftButton); }
    void pick(const QString& path) {
        pickNext(path);
        test::childNamed<QPushButton>(screen.get(), "importPickFile")->click();
        // The picker's result arrives through a coroutine, so the path is awaited and not read
        // right after the click. ASSERT_TRUE leaves just this helper; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return screen->pipeline().filePath() == path; }));
    }
    // For sources that ask for no password. With a password dialog open the pipeline stays busy,
    // and this wait would run out.
    void importAndWait() {
        test::childNamed<QPushButton>(screen.get(), "importButton")->click();
        ASSERT_TRUE(waitUntil([&] { return !screen->pipeline().busy(); }, 20000));
    }

    std::unique_ptr<ImportScreen> screen;
    // Written by the picker that pickNext installs; empty until it has been called.
    std::optional<ImportFormat> askedFor;
};

TEST_F(ImportScreenTest, SourcesFileCardAndHintFollowTheChoice) {
    // Before a source is chosen there is no file card and no selected tile.
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importFileCard")->isVisible());
    for (ImportFormat format : kAllImportFormats)
        EXPECT_FALSE(screen->sourceTile(format)->isSelected());
    EXPECT_EQ(screen->sourceTile(ImportFormat::googlePasswords)->title(),
              QStringLiteral("Google Passwortmanager (CSV)"));

    // Choosing a source brings up the card with the pick button. The row with the file and the
    // import button stay hidden until a file is chosen.
    tap(ImportFormat::kdbx);
    EXPECT_TRUE(screen->sourceTile(ImportFormat::kdbx)->isSelected());
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importFileCard")->isVisible());
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importFileRow")->isVisible());
    EXPECT_EQ(test::childNamed<QPushButton>(screen.get(), "importPickFile")->text(), QStringLiteral("Datei wählen"));
    EXPECT_FALSE(test::childNamed<QPushButton>(screen.get(), "importButton")->isVisible());
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importHint")->isVisible());  // also for KDBX

    tap(ImportFormat::vaultFile);
    // One source at a time: choosing another takes the selection off the first.
    EXPECT_FALSE(screen->sourceTile(ImportFormat::kdbx)->isSelected());
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importHint")->isVisible());

    // The picker from SetUp answers nullopt here, which stands for a cancelled dialog.
    test::childNamed<QPushButton>(screen.get(), "importPickFile")->click();
    drainEvents();
    EXPECT_EQ(askedFor, ImportFormat::vaultFile);
    EXPECT_FALSE(
        test::childNamed<QWidget>(screen.get(), "importFileRow")->isVisible());  // a cancelled dialog changes nothing

    EXPECT_EQ(ImportScreen::fileDialogFilter(ImportFormat::vaultFile), QStringLiteral("Lockmere (*.vault *.lockmere)"));
    EXPECT_EQ(ImportScreen::fileDialogFilter(ImportFormat::kdbx), QStringLiteral("KeePass (*.kdbx)"));
    EXPECT_EQ(ImportScreen::fileDialogFilter(ImportFormat::lastPass), QStringLiteral("CSV (*.csv)"));
}

TEST_F(ImportScreenTest, ChosenFileRowAndItsButtons) {
    tap(ImportFormat::bitwarden);
    // No such file exists. Choosing a file just records the path; whether it can be read is found
    // out by the import, which this test does not start.
    pick(QStringLiteral("/tmp/ordner/bitwarden_export_2024.csv"));
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importFileRow")->isVisible());
    // The row shows the name without its folders. The full text is compared because the label may
    // shorten what it displays.
    EXPECT_EQ(test::childNamed<ElidedLabel>(screen.get(), "importFileName")->fullText(),
              QStringLiteral("bitwarden_export_2024.csv"));
    EXPECT_EQ(test::childNamed<QPushButton>(screen.get(), "importPickFile")->text(), QStringLiteral("Andere Datei"));
    EXPECT_TRUE(test::childNamed<QPushButton>(screen.get(), "importButton")->isVisible());
    EXPECT_EQ(screen->importButtonText(), QStringLiteral("Importieren"));

    test::childNamed<QPushButton>(screen.get(), "importClearFile")->click();
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importFileRow")->isVisible());
    EXPECT_FALSE(test::childNamed<QPushButton>(screen.get(), "importButton")->isVisible());
    // Clearing the file keeps the source, so another file can be picked without choosing the tile
    // again.
    EXPECT_EQ(screen->pipeline().format(), ImportFormat::bitwarden);

    screen->setFilePicker([](QWidget*, ImportFormat) { return failingPicker(); });
    test::childNamed<QPushButton>(screen.get(), "importPickFile")->click();
    // The exception from the picker ends up as a message on the screen and does not leave the
    // click.
    ASSERT_TRUE(waitUntil([&] { return test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible(); }));
    EXPECT_EQ(screen->messageText(), QStringLiteral("Dateizugriff fehlgeschlagen."));
}

TEST_F(ImportScreenTest, KdbxImportShowsProgressThenTheCount) {
    const QString path = writeFile(QStringLiteral("db.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes);
    tap(ImportFormat::kdbx);
    pick(path);
    test::childNamed<QPushButton>(screen.get(), "importButton")->click();
    KdbxPasswordDialog* dialog = nullptr;
    // The predicate stores the dialog it finds, so `dialog` is set as soon as the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialogOf<KdbxPasswordDialog>()) != nullptr; }));
    // While the import runs the button is disabled and says so, and the bar runs.
    EXPECT_TRUE(screen->pipeline().busy());
    EXPECT_FALSE(test::childNamed<QPushButton>(screen.get(), "importButton")->isEnabled());
    EXPECT_EQ(screen->importButtonText(), QStringLiteral("Importiere..."));
    EXPECT_TRUE(test::childNamed<QProgressBar>(screen.get(), "importProgress")->isVisible());
    EXPECT_EQ(dialog->input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Passwort anzeigen"));
    dialog->visibilityToggle()->trigger();
    EXPECT_EQ(dialog->input()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Passwort verbergen"));
    QTest::keyClicks(dialog->input(), QStringLiteral("kp"));
    QTest::keyClick(dialog->input(), Qt::Key_Return);
    // The wait below runs the event loop, which may delete the dialog and its field. A QPointer
    // then becomes null, where a plain pointer would dangle.
    QPointer<QLineEdit> input = dialog->input();
    ASSERT_TRUE(waitUntil([&] { return !screen->pipeline().busy(); }, 20000));
    // Either outcome is right: the field is gone, or it was emptied. The typed password must not
    // stay in it after the import.
    EXPECT_TRUE(!input || input->text().isEmpty());

    EXPECT_TRUE(test::childNamed<QPushButton>(screen.get(), "importButton")->isEnabled());
    EXPECT_FALSE(test::childNamed<QProgressBar>(screen.get(), "importProgress")->isVisible());
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());
    // The card gives the bare count, while the snackbar further down shows the pipeline's longer
    // text, which names the source.
    EXPECT_EQ(screen->successText(), QStringLiteral("5 Einträge importiert"));
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible());
    EXPECT_EQ(SnackbarHost::of(screen.get())->currentText(), QStringLiteral("5 Einträge aus KDBX importiert"));
    EXPECT_EQ(vaultTitles().size(), 6);
}

TEST_F(ImportScreenTest, CancelledKdbxDialogEndsSilently) {
    const QString path = writeFile(QStringLiteral("db.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes);
    tap(ImportFormat::kdbx);
    pick(path);
    test::childNamed<QPushButton>(screen.get(), "importButton")->click();
    KdbxPasswordDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialogOf<KdbxPasswordDialog>()) != nullptr; }));
    // The right password is typed before the dialog is rejected, so an import that used the
    // field's contents in spite of that would add entries and show here.
    QTest::keyClicks(dialog->input(), QStringLiteral("kp"));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !screen->pipeline().busy(); }));
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible());
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());
    EXPECT_EQ(vaultTitles().size(), 1);
}

TEST_F(ImportScreenTest, VaultPasswordDialogShowsAndHidesThePassword) {
    // The vault's own file serves as the import, so kVaultPassword opens it, and its one entry is
    // added as a second one.
    const QString path =
        writeFile(QStringLiteral("b.lockmere"), fileOnDisk(QStringLiteral("default")).serialize().toUtf8());
    tap(ImportFormat::vaultFile);
    pick(path);
    test::childNamed<QPushButton>(screen.get(), "importButton")->click();
    ImportVaultPasswordDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialogOf<ImportVaultPasswordDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Passwort anzeigen"));
    dialog->visibilityToggle()->trigger();
    EXPECT_EQ(dialog->input()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->visibilityToggle()->toolTip(), QStringLiteral("Passwort verbergen"));
    QTest::keyClicks(dialog->input(), kVaultPassword);
    // Confirms through the dialog's slot; the KDBX test covers confirming with the Return key.
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return !screen->pipeline().busy(); }, 20000));
    EXPECT_EQ(screen->successText(), QStringLiteral("1 Einträge importiert"));
    EXPECT_EQ(vaultTitles().size(), 2);
}

// On a window of 480 x 720 the screen names the vault the entries go into, and the count of an
// import and a later failure scroll into view below the file card.
TEST_F(ImportScreenTest, NamesTheTargetVaultAndShowsTheOutcomeOnASmallWindow) {
    screen->resize(480, 720);
    EXPECT_EQ(test::childNamed<QLabel>(screen.get(), "importTarget")->text(),
              QStringLiteral("Importiert in den Tresor „Tresor default“"));
    EXPECT_TRUE(test::childNamed<QLabel>(screen.get(), "importTarget")->isVisible());
    // isVisible() stays true for a widget that is scrolled out of sight. This maps the widget's
    // rectangle to the screen's coordinates and requires all of it to lie inside the window.
    const auto inView = [this](QWidget* part) {
        const QRect shown = QRect(part->mapTo(screen.get(), QPoint(0, 0)), part->size());
        return screen->rect().contains(shown);
    };
    const QString good = writeFile(QStringLiteral("ok.csv"), "name\r\nA\r\n");
    tap(ImportFormat::bitwarden);
    pick(good);
    importAndWait();
    ASSERT_TRUE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());
    // Awaited, since the card may be shown before the scrolling has brought it into view.
    EXPECT_TRUE(waitUntil([&] { return inView(test::childNamed<QWidget>(screen.get(), "importSuccess")); }));
    // The same count again, after scrolling back up: shown again.
    screen->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
    // Makes sure the card really is out of view first; otherwise the check after the second import
    // would pass without any scrolling.
    ASSERT_FALSE(inView(test::childNamed<QWidget>(screen.get(), "importSuccess")));
    pick(good);
    importAndWait();
    EXPECT_TRUE(waitUntil([&] { return inView(test::childNamed<QWidget>(screen.get(), "importSuccess")); }));

    // An empty CSV is a quick way to a failure, with a long message that has to fit into the small
    // window as well.
    const QString empty = writeFile(QStringLiteral("leer.csv"), "");
    pick(empty);
    importAndWait();
    ASSERT_TRUE(test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return inView(test::childNamed<QWidget>(screen.get(), "importMessage")); }));
}

// The message card and the success card are independent; picking a file clears only the
// failure text, choosing a source clears both and forgets the file.
TEST_F(ImportScreenTest, MessageAndSuccessCardsLifecycle) {
    const QString good = writeFile(QStringLiteral("ok.csv"), "name\r\nA\r\nB\r\n");
    const QString empty = writeFile(QStringLiteral("leer.csv"), "");
    tap(ImportFormat::bitwarden);
    pick(good);
    importAndWait();
    EXPECT_EQ(screen->successText(), QStringLiteral("2 Einträge importiert"));

    // The second import fails, yet the count of the first one stays on the screen beside the
    // message.
    pick(empty);
    importAndWait();
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible());
    EXPECT_TRUE(screen->messageText().startsWith(QStringLiteral("CSV-Datei ist leer.")));
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());  // both at once

    // Just picks the file and imports nothing, so what disappears here is the effect of the choice
    // alone.
    pick(good);
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importMessage")->isVisible());
    EXPECT_TRUE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());

    tap(ImportFormat::lastPass);
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importSuccess")->isVisible());
    EXPECT_FALSE(test::childNamed<QWidget>(screen.get(), "importFileRow")->isVisible());
    // The count behind the success card is reset too, not just the card hidden.
    EXPECT_EQ(screen->pipeline().importedCount(), 0);
}

}  // namespace
}  // namespace lockmere

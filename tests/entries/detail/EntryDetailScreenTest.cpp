// The entry detail screen, driven as a user would: copy, open, favourite, delete and undo.

#include "app/entries/detail/CopyableFieldRow.h"
#include "app/entries/detail/CustomFieldDetailRow.h"
#include "app/entries/detail/DeleteEntryConfirmDialog.h"
#include "app/entries/detail/EntryDetailScreen.h"
#include "app/entries/otp/EntryOtpCodeView.h"
#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/password/PasswordDisplayRow.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "tests/entries/support/EntryScreenFixture.h"

namespace lockmere {
namespace {

using test::drainEvents;
using test::runTask;
using test::waitUntil;

// The character that stands for one hidden character on the screen.
const QString kBullet = QString(QChar(0x2022));

// A test puts entries into the fixture's source, opens the screen for one of them and then works
// its widgets. Clock, timers, clipboard and link launcher are the fixture's as well, so a test can
// set the time, make a copy or a link fail, and read what was asked of them.
class EntryDetailScreenTest : public test::EntryScreenFixture {
protected:
    // Writes straight into the vault's list, not through a saving call, so source->updates still
    // starts from zero. The returned copy has the same id as the stored entry, which is what
    // open() needs.
    VaultEntry addEntry(VaultEntry::CreateArgs args, const QString& vault = QStringLiteral("v1")) {
        VaultEntry entry = VaultEntry::create(std::move(args));
        source->vault(vault).entries.append(entry);
        return entry;
    }
    // The screen gets the id and not the entry, so the entry has to be in the source before this
    // call. The fixture's timers are passed in so that marks and codes move only with
    // timers.advance().
    EntryDetailScreen* open(const VaultEntry& entry) {
        return show(new EntryDetailScreen(source, entry.id, nullptr, timers));
    }

    // Returns the first row with this label, or nullptr if there is none, so callers check the
    // result before they use it.
    CopyableFieldRow* row(EntryDetailScreen* screen, const QString& label) {
        for (CopyableFieldRow* r : screen->findChildren<CopyableFieldRow*>()) {
            if (r->label() == label)
                return r;
        }
        return nullptr;
    }
};

TEST_F(EntryDetailScreenTest, ShowsEmptyPasswordButNotEmptyNotesAndMasksHiddenFields) {
    const VaultEntry entry = addEntry({
        .title = QStringLiteral("Bank"),
        .password = QString(),
        .notes = QString(),
        .customFields = {{QStringLiteral("Lang"), QString(30, QLatin1Char('x')), true, FieldType::secret},
                         {QStringLiteral("Kurz"), QStringLiteral("abc"), true, FieldType::text},
                         {QStringLiteral("Leer"), QString(), true, FieldType::pin},
                         {QStringLiteral("Portal"), QStringLiteral("bank.de"), true, FieldType::url},
                         {QStringLiteral("Web"), QStringLiteral("bank.de"), false, FieldType::url}},
    });
    EntryDetailScreen* screen = open(entry);

    // Password and notes are both set to an empty string here; the password keeps its section and
    // the notes lose theirs.
    EXPECT_TRUE(screen->shownSections().contains(DetailSection::password));
    EXPECT_FALSE(screen->shownSections().contains(DetailSection::notes));
    ASSERT_NE(screen->findChild<PasswordDisplayRow*>(), nullptr);
    // With nothing to copy, the row shows a placeholder and has no copy button at all.
    EXPECT_EQ(screen->findChild<PasswordDisplayRow*>()->shownText(), QStringLiteral("Kein Passwort"));
    EXPECT_EQ(screen->findChild<PasswordDisplayRow*>()->copyButton(), nullptr);

    const QList<CustomFieldDetailRow*> rows = screen->findChildren<CustomFieldDetailRow*>();
    // The rows come in the order of the entry's custom fields, which the indexes below rely on.
    // ASSERT stops the test here if one is absent, before an index runs past the end.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->shownValue(), kBullet.repeated(20));
    EXPECT_EQ(rows[1]->shownValue(), kBullet.repeated(3));
    EXPECT_EQ(rows[2]->shownValue(), QString());
    // "bank.de" has 7 characters, so a hidden url is masked like other text, with one bullet for
    // each character.
    EXPECT_EQ(rows[3]->shownValue(), kBullet.repeated(7));
    EXPECT_EQ(rows[3]->openButton(), nullptr) << "a hidden url field has no open button";
    // The same value and type as the row before, but not hidden: this is what brings the button
    // back.
    EXPECT_NE(rows[4]->openButton(), nullptr);
    EXPECT_EQ(rows[4]->badgeText(), QStringLiteral("URL"));
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Bank"));
}

TEST_F(EntryDetailScreenTest, CopiedMarkFollowsTheLabelAndOnlyASuccessfulCopy) {
    const VaultEntry entry =
        addEntry({.title = QStringLiteral("Mail"),
                  .username = QStringLiteral("anna"),
                  .password = QStringLiteral("geheim"),
                  .email = QStringLiteral("anna@example.de"),
                  .customFields = {{QStringLiteral("Benutzername"), QStringLiteral("zweit"), false, FieldType::text}}});
    source->vault().settings.clipboardClearSeconds = 45;
    EntryDetailScreen* screen = open(entry);
    CopyableFieldRow* user = row(screen, QStringLiteral("Benutzername"));
    CopyableFieldRow* mail = row(screen, QStringLiteral("E-Mail"));
    ASSERT_TRUE(user && mail);

    // The entry also has a custom field labelled "Benutzername", the same label as the username
    // row; the later steps depend on that.
    QTest::mouseClick(user->copyButton(), Qt::LeftButton);
    // The copy runs as a task and the mark appears once it is through, so the test waits for the
    // mark before it reads the clipboard and the message.
    ASSERT_TRUE(waitUntil([&] { return user->isCopied(); }));
    EXPECT_EQ(clipboard->content, QStringLiteral("anna"));
    // While the mark shows, the button is disabled and its tooltip tells the state.
    EXPECT_FALSE(user->copyButton()->isEnabled());
    EXPECT_EQ(user->copyButton()->toolTip(), QStringLiteral("Kopiert"));
    EXPECT_EQ(snackbarText(), QStringLiteral("Benutzername kopiert"));
    // The copy is reported to the source as user activity, once.
    EXPECT_EQ(source->activity, 1);

    // Another copy moves the mark; a custom field labelled like the row marks that row.
    EXPECT_TRUE(runTask(screen->copyFieldValue(QStringLiteral("anna@example.de"), QStringLiteral("E-Mail"))));
    // The call above named just the label, no row: the mark goes to the row with that label, and
    // the earlier one loses it.
    EXPECT_TRUE(mail->isCopied());
    EXPECT_FALSE(user->isCopied());
    // Copies the custom field's value "zweit", yet the username row gets the mark, because marks
    // are matched by label and not by value or widget.
    QTest::mouseClick(screen->findChildren<CustomFieldDetailRow*>()[0]->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return user->isCopied(); }));
    EXPECT_EQ(clipboard->content, QStringLiteral("zweit"));
    // The manual clock has stood still since the first copy, so the full time of the last mark is
    // still ahead. One millisecond before the end and the end itself are checked apart, which
    // fixes the duration exactly.
    timers.advance(std::chrono::milliseconds(EntryDetailScreen::kCopiedMs - 1));
    EXPECT_TRUE(user->isCopied()) << "the mark stays for 1.2 s";
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(user->isCopied()) << "the mark ends after 1.2 s";
    EXPECT_TRUE(user->copyButton()->isEnabled());

    // A copy that fails marks nothing, neither on a row nor on the password line.
    clipboard->failWrite = true;
    // The result tells whether the write worked. The mark from before has already ended, so a mark
    // seen after this call could come only from the failed copy.
    EXPECT_FALSE(runTask(screen->copyFieldValue(QStringLiteral("anna"), QStringLiteral("Benutzername"))));
    EXPECT_FALSE(user->isCopied());
    EXPECT_EQ(snackbarText(), QStringLiteral("Kopieren fehlgeschlagen — Zwischenablage nicht verfuegbar."));
    // The password line keeps its own mark and button, apart from the labelled rows, so the
    // failure is checked there as well.
    runTask(screen->findChild<PasswordDisplayRow*>()->copyDisplayedPassword());
    EXPECT_FALSE(screen->findChild<PasswordDisplayRow*>()->isCopied());
    EXPECT_TRUE(screen->findChild<PasswordDisplayRow*>()->copyButton()->isEnabled());

    clipboard->failWrite = false;
    // The same call succeeds once the clipboard works again: the failure left nothing behind that
    // blocks a new try.
    runTask(screen->findChild<PasswordDisplayRow*>()->copyDisplayedPassword());
    EXPECT_TRUE(screen->findChild<PasswordDisplayRow*>()->isCopied());
    EXPECT_EQ(clipboard->content, QStringLiteral("geheim"));
    EXPECT_EQ(snackbarText(), QStringLiteral("Passwort kopiert"));
    // The password line has its own duration constant, so its limit is checked separately from
    // that of the rows.
    timers.advance(std::chrono::milliseconds(PasswordDisplayRow::kCopiedMs - 1));
    EXPECT_TRUE(screen->findChild<PasswordDisplayRow*>()->isCopied());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(screen->findChild<PasswordDisplayRow*>()->isCopied());
}

TEST_F(EntryDetailScreenTest, LinksGoThroughTheLauncherAndAFailureIsReported) {
    const VaultEntry entry = addEntry(
        {.title = QStringLiteral("Shop"),
         .customFields = {{QStringLiteral("Portal"), QStringLiteral("shop.example/login"), false, FieldType::url},
                          {QStringLiteral("Support"), QStringLiteral("hilfe@shop.example"), false, FieldType::email}}});
    EntryDetailScreen* screen = open(entry);
    QTest::mouseClick(screen->findChildren<CustomFieldDetailRow*>()[0]->openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 1; }));
    EXPECT_EQ(launcher->opened[0], QUrl(QStringLiteral("https://shop.example/login")));

    // The launcher still records the address when it is set to fail, so the test can wait for the
    // second entry in `opened` and then look for the message.
    launcher->succeed = false;
    QTest::mouseClick(screen->findChildren<CustomFieldDetailRow*>()[1]->openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 2; }));
    EXPECT_EQ(launcher->opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(snackbarText(), QStringLiteral("Konnte nicht geöffnet werden"));
}

TEST_F(EntryDetailScreenTest, TitleConfirmationGatesTheDeleteButton) {
    // The dialogs live on the stack of the test. The button follows the text even before the
    // dialog is opened.
    DeleteEntryConfirmDialog dialog(navigator, QStringLiteral("Meine Bank"));
    struct Case {
        const char* typed;
        bool enabled;
    };
    // The expected states alternate, so each row after the first has to switch the button. A
    // button that ignored a change of text would fail in the next row.
    const Case cases[] = {{"", false}, {"  meine BANK  ", true}, {"Meine Ban", false}, {"Meine Bank", true}};
    for (const Case& c : cases) {
        dialog.input()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.deleteButton()->isEnabled(), c.enabled) << c.typed;
    }
    DeleteEntryConfirmDialog spaces(navigator, QStringLiteral("   "));
    EXPECT_TRUE(spaces.deleteButton()->isEnabled()) << "a title of spaces needs no typing";

    // Enter closes only when the title matches, and the typed text does not stay behind.
    auto answer = openDialog(&dialog);
    dialog.input()->setText(QStringLiteral("Meine Ban"));
    // Return with a title that does not match must leave the dialog open, just as the delete
    // button stays disabled.
    QTest::keyClick(dialog.input(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.input()->setText(QStringLiteral("meine bank"));
    QTest::keyClick(dialog.input(), Qt::Key_Return);
    // The task ends when the dialog closes, so its result shows that Return accepted the dialog
    // and did not merely hide it.
    EXPECT_EQ(runTask(std::move(answer)), QDialog::Accepted);
    EXPECT_TRUE(dialog.input()->text().isEmpty());
}

TEST_F(EntryDetailScreenTest, UndoRestoresTheEntryWithItsIdAndDatesIntoItsOwnVault) {
    // The entry is placed between two others, so its position after the undo can be seen: it comes
    // back as the last one, not in its old place.
    addEntry({.title = QStringLiteral("Erster")});
    // The three times differ from each other and from the present, so a restore that stamped a new
    // time or mixed up two fields would show.
    const VaultEntry entry = addEntry({.title = QStringLiteral("Bank"),
                                       .password = QStringLiteral("pw"),
                                       .createdAt = 1000,
                                       .modifiedAt = 2000,
                                       .passwordChangedAt = 1500});
    addEntry({.title = QStringLiteral("Letzter")});

    // Goes the whole way a user takes and returns once the deletion is through. The typed "bank"
    // matches the title "Bank" because case is ignored.
    auto deleteThroughTheDialog = [&](EntryDetailScreen* screen) {
        // The task is started but not yet waited for: it stops at the dialog, which has to be
        // answered before runTask can come to an end.
        auto done = screen->deleteEntryWithUndo();
        auto* dialog = openDialogOf<DeleteEntryConfirmDialog>();
        // ASSERT leaves only this lambda, not the test, and works here because the lambda returns
        // nothing.
        ASSERT_NE(dialog, nullptr);
        dialog->input()->setText(QStringLiteral("bank"));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        runTask(std::move(done));
    };

    // Undo while the vault is still current: back at the end, unchanged.
    QPointer<EntryDetailScreen> screen = open(entry);
    deleteThroughTheDialog(screen);
    // Two of the three entries are left; the undo further down brings the number back to three.
    EXPECT_EQ(source->vault().entries.size(), 2);
    EXPECT_EQ(navigator->depth(), 1) << "the screen closes after the deletion";
    EXPECT_EQ(snackbarText(), QStringLiteral("\"Bank\" gelöscht"));
    // The message with the undo button is shown for 5 s.
    EXPECT_EQ(snackbar()->currentDurationMs(), 5000);
    QPushButton* undo = buttonNamed(snackbar(), QStringLiteral("Rückgängig"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    // The restore runs as a task after the click, so the test waits for the third entry before it
    // reads the last one.
    ASSERT_TRUE(waitUntil([&] { return source->vault().entries.size() == 3; }));
    const VaultEntry restored = source->vault().entries.last();
    EXPECT_EQ(restored.id, entry.id);
    EXPECT_EQ(restored.createdAt, 1000);
    EXPECT_EQ(restored.modifiedAt, 2000);
    EXPECT_EQ(restored.passwordChangedAt, 1500);

    // Undo after another vault became current: it never lands there.
    screen = open(restored);
    deleteThroughTheDialog(screen);
    // The vault is changed between the deletion and the click, so the undo runs while v2 is the
    // current vault and the entry came from v1.
    source->switchTo(QStringLiteral("v2"));
    undo = buttonNamed(snackbar(), QStringLiteral("Rückgängig"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    // `restores` counts both undos of this test: the first one above and this one.
    ASSERT_TRUE(waitUntil([&] { return source->restores == 2; }));
    ASSERT_TRUE(waitUntil([&] { return source->vault(QStringLiteral("v1")).entries.size() == 2; }));
    // Lets late work finish, so an entry added to a list after a delay would be seen by the two
    // checks that follow.
    test::drainEvents();
    EXPECT_TRUE(source->vault(QStringLiteral("v2")).entries.isEmpty());
    // The same number as after the second deletion: with v2 current, the restore is counted but
    // adds the entry to neither list.
    EXPECT_EQ(source->vault(QStringLiteral("v1")).entries.size(), 2);
}

TEST_F(EntryDetailScreenTest, CancelledOrFailedDeletionLeavesTheScreen) {
    const VaultEntry entry = addEntry({.title = QStringLiteral("Bank")});
    EntryDetailScreen* screen = open(entry);
    auto cancelled = screen->deleteEntryWithUndo();
    // The dialog is already open when the task is first handed back, so it can be answered before
    // the task is run to its end.
    openDialogOf<DeleteEntryConfirmDialog>()->reject();
    runTask(std::move(cancelled));
    // After a rejected dialog the source is not asked to delete at all.
    EXPECT_EQ(source->deletes, 0);

    source->failSaves = 1;  // the deletion reaches memory but not the disk
    auto failed = screen->deleteEntryWithUndo();
    auto* dialog = openDialogOf<DeleteEntryConfirmDialog>();
    dialog->input()->setText(QStringLiteral("Bank"));
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    runTask(std::move(failed));
    // The screen closes and offers an undo only after a deletion that was saved; here it stays the
    // current page and no message appears.
    EXPECT_EQ(navigator->currentPage(), screen);
    EXPECT_TRUE(snackbarText().isEmpty());
}

TEST_F(EntryDetailScreenTest, FavouriteToggleSavesAndTheScreenFollowsChangesAndDeletions) {
    // A fixed clock makes the new modification time exact: it has to be 5,000,000 instead of the
    // 1000 the entry started with.
    stopClockAt(5'000'000);
    const VaultEntry entry = addEntry({.title = QStringLiteral("Bank"), .modifiedAt = 1000});
    EntryDetailScreen* screen = open(entry);
    // The tooltip names what a click will do, not the present state, so it changes over once the
    // entry is a favourite.
    EXPECT_EQ(test::childNamed<IconActionButton>(screen, "entryDetailFavorite")->toolTip(),
              QStringLiteral("Zu Favoriten hinzufügen"));
    QTest::mouseClick(test::childNamed<IconActionButton>(screen, "entryDetailFavorite"), Qt::LeftButton);
    // The click starts a save, so the test waits until the source has counted it before it reads
    // the stored entry.
    ASSERT_TRUE(waitUntil([&] { return source->updates == 1; }));
    EXPECT_TRUE(source->vault().entries[0].favorite);
    EXPECT_EQ(source->vault().entries[0].modifiedAt, 5'000'000);
    // The screen shows the changed entry without being opened again: it follows the source and
    // does not keep the copy it started with.
    EXPECT_TRUE(screen->shownEntry()->favorite);
    EXPECT_EQ(test::childNamed<IconActionButton>(screen, "entryDetailFavorite")->glyph(), icons::star);
    EXPECT_EQ(test::childNamed<IconActionButton>(screen, "entryDetailFavorite")->toolTip(),
              QStringLiteral("Aus Favoriten entfernen"));

    // Goes past the screen's own deletion, so there is no dialog and no closing. The screen stays
    // open without an entry, with a general title and without its edit button.
    runTask(source->deleteEntry(entry.id));  // e.g. by a sync from another device
    EXPECT_FALSE(screen->shownEntry().has_value());
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Eintrag"));
    EXPECT_FALSE(test::childNamed<IconActionButton>(screen, "entryDetailEdit")->isVisible());
}

TEST_F(EntryDetailScreenTest, OneTimeCodeTicksOnlyForAnEntryThatHadOneWhenOpened) {
    // RFC 6238: secret "12345678901234567890" at 59 s gives 94287082 (8 digits, SHA-1).
    stopClockAt(59'000);
    // The secret is the Base32 form of the 20 bytes named above. With a period of 30 s, second 59
    // lies in step 1 (30 to 59), of which 30 - 59 % 30 = 1 second is left.
    const VaultEntry withCode = addEntry(
        {.title = QStringLiteral("Mit Code"),
         .otp = TotpConfig{QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"), QStringLiteral("SHA1"), 8, 30}});
    EntryDetailScreen* screen = open(withCode);
    EXPECT_TRUE(screen->isOtpTicking());
    EXPECT_EQ(screen->currentCode(), QStringLiteral("94287082"));
    // The view splits the 8 digits into two groups of four; currentCode() has no space in it.
    EXPECT_EQ(screen->findChild<EntryOtpCodeView*>()->shownText(), QStringLiteral("9428 7082"));
    EXPECT_EQ(screen->findChild<EntryOtpCodeView*>()->ring()->secondsLeft(), 1);

    // Each second the code and the ring follow the clock.
    nowMs = 60'000;
    // The clock and the timers are set separately. The clock already reads 60 s, but the screen
    // looks at it only when its one-second tick comes, so after 999 ms the old code is still
    // there.
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(screen->currentCode(), QStringLiteral("94287082"));
    EXPECT_EQ(screen->findChild<EntryOtpCodeView*>()->ring()->secondsLeft(), 1);
    timers.advance(std::chrono::milliseconds(1));
    // At 60 s step 2 begins, so there is a new code and the ring is back at the full 30 seconds.
    EXPECT_NE(screen->currentCode(), QStringLiteral("94287082"));
    EXPECT_EQ(screen->currentCode().size(), 8);
    EXPECT_EQ(screen->findChild<EntryOtpCodeView*>()->ring()->secondsLeft(), 30);

    // A secret that is not Base32 empties the code: the placeholder shows, the ticker goes on.
    VaultEntry broken = source->vault().entries[0].copyWith(false, {.otp = TotpConfig{QStringLiteral("0189")}});
    // "0189" cannot be decoded because 0, 1, 8 and 9 are not in the Base32 alphabet.
    runTask(source->updateEntry(broken));
    // Computes the code right away, so the check does not depend on the next tick.
    screen->refreshEntryOtpCode();
    EXPECT_EQ(screen->currentCode(), QString());
    EXPECT_EQ(screen->findChild<EntryOtpCodeView*>()->shownText(), QStringLiteral("------"));
    // An unusable secret does not stop the ticker; whether it runs is settled when the screen is
    // opened.
    EXPECT_TRUE(screen->isOtpTicking());

    const VaultEntry without = addEntry({.title = QStringLiteral("Ohne")});
    EntryDetailScreen* second = open(without);
    // An entry without a one-time code starts no ticker.
    EXPECT_FALSE(second->isOtpTicking());
    nowMs += 1000;
    // Adds a code to the entry while its screen is open. The section appears, because the screen
    // follows the source, but the placeholder stays, because no ticker was started at opening.
    runTask(source->updateEntry(without.copyWith(false, {.otp = TotpConfig{QStringLiteral("GEZDGNBV")}})));
    // The view exists only since the update; ASSERT stops the test before the pointer is used if
    // it was not created.
    ASSERT_NE(second->findChild<EntryOtpCodeView*>(), nullptr);
    EXPECT_EQ(second->findChild<EntryOtpCodeView*>()->shownText(), QStringLiteral("------"))
        << "until the screen is opened again";
    EXPECT_FALSE(second->isOtpTicking());
}

}  // namespace
}  // namespace lockmere

// The entry edit screen: loading, checking, saving (once, and again after a failure) and
// leaving with unsaved changes.

#include "app/entries/edit/EntryEditScreen.h"
#include "app/entries/fields/CustomFieldsEditor.h"
#include "app/entries/icon/IconPickerDialog.h"
#include "app/entries/tags/TagsEditor.h"
#include "app/entries/widgets/CategoryChip.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/entries/support/EntryScreenFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace lockmere {
namespace {

using test::drainEvents;
using test::runTask;
using test::waitUntil;

// Drives the real edit screen inside the fixture's navigator, with an in-memory vault behind
// `source`. A test opens a screen for a new or stored entry, fills the inputs it finds by object
// name, saves or leaves, and then compares the vault, the snackbar text and whether the screen is
// still shown. The switches on `source` (`holdOperations`, `failSaves`, `locked`) must be set
// before the save they are meant to disturb, while its `adds` and `updates` counters show what
// reached it. The clock is stopped in `SetUp`, so a time stamp written by a save can be compared
// exactly.
class EntryEditScreenTest : public test::EntryScreenFixture {
protected:
    void SetUp() override {
        EntryScreenFixture::SetUp();
        stopClockAt(1'700'000'000'000);
    }

    // Screens are held through QPointer: a closed screen is deleted soon after.
    using Screen = QPointer<EntryEditScreen>;

    // `std::nullopt` opens an empty form for a new entry, an id opens the form for that entry. The
    // returned pointer turns null once the screen is deleted, so it may still be asked after
    // closing.
    Screen open(std::optional<QString> id) {
        Screen screen = new EntryEditScreen(source, std::move(id));
        show(screen.data());
        return screen;
    }
    Screen openNew() { return open(std::nullopt); }
    // The entry has to be in the vault first, because the screen is given only the id and looks
    // the entry up itself. Calling this twice with the same entry would store it twice.
    Screen openEdit(const VaultEntry& entry) {
        source->vault().entries.append(entry);
        return open(entry.id);
    }
    // The form's inputs and chips, found by their object names.
    static QLineEdit* input(const QWidget* screen, const char* name) {
        return test::childNamed<QLineEdit>(screen, QString::fromLatin1(name));
    }
    // Only direct children count, so a chip nested deeper is not returned. A missing area gives an
    // empty list, which is why callers check for emptiness before taking the first chip.
    static QList<CategoryChip*> categoryChips(const QWidget* screen) {
        auto* area = test::childNamed<QWidget>(screen, QStringLiteral("entryCategories"));
        return area ? area->findChildren<CategoryChip*>(Qt::FindDirectChildrenOnly) : QList<CategoryChip*>();
    }
    // The pointer is tested first because the screen may already be deleted. A screen that is
    // closed but still waiting for deletion is caught by the navigator's answer.
    bool isOpen(const Screen& screen) const { return screen && navigator->isShown(screen); }
    // Runs the save task to its end without going through the button, so checks can follow
    // directly with no waiting.
    void save(const Screen& screen) { runTask(screen->submitEntryForm()); }
};

TEST_F(EntryEditScreenTest, NewEntryWithATitleOnlyIsStoredTrimmedAndTheScreenCloses) {
    Screen screen = openNew();
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Neuer Eintrag"));
    // Typed as key events with a space on both sides; the stored title must have lost both.
    QTest::keyClicks(input(screen, "entryTitle"), QStringLiteral(" Nur Titel "));
    QTest::mouseClick(test::childNamed<IconActionButton>(screen, "entryFavorite"), Qt::LeftButton);
    QTest::mouseClick(test::childNamed<QPushButton>(screen, "entrySave"), Qt::LeftButton);
    // The button gives no task to run to its end, so the test waits for the add. It must stop here
    // on failure, as everything below reads the stored entry.
    ASSERT_TRUE(waitUntil([&] { return source->adds == 1; }));
    const VaultEntry saved = source->vault().entries.value(0);
    EXPECT_EQ(saved.title, QStringLiteral("Nur Titel"));
    EXPECT_TRUE(saved.favorite);
    // An optional holding an empty text would count as set here, so untouched inputs have to be
    // left out entirely. With no password there is no time of change either.
    EXPECT_FALSE(saved.username || saved.password || saved.email || saved.website || saved.notes || saved.otp ||
                 saved.category || saved.passwordChangedAt);
    // Depth 1 is the page below the editor. Closing may come after the add has been counted, hence
    // the second wait.
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

// Each case spoils one input of an otherwise valid form and expects the message at exactly that
// input, with the screen still open.
TEST_F(EntryEditScreenTest, InvalidInputsShowTheirMessagesAndNothingIsSaved) {
    struct Case {
        const char* name;
        // Both members are functions because each case gets a new screen, so its widgets do not
        // exist yet when the table is built.
        std::function<void(EntryEditScreen*)> fill;
        std::function<QWidget*(EntryEditScreen*)> input;
        const char* message;
    };
    const Case cases[] = {
        {"blank title", [](EntryEditScreen* s) { input(s, "entryTitle")->setText(QStringLiteral("   ")); },
         [](EntryEditScreen* s) { return input(s, "entryTitle"); }, "Bezeichnung ist erforderlich"},
        {"e-mail without dot", [](EntryEditScreen* s) { input(s, "entryEmail")->setText(QStringLiteral("a@b")); },
         [](EntryEditScreen* s) { return input(s, "entryEmail"); }, "Ungültige E-Mail-Adresse"},
        {"capital scheme",
         [](EntryEditScreen* s) { input(s, "entryWebsite")->setText(QStringLiteral("HTTPS://x.de")); },
         [](EntryEditScreen* s) { return input(s, "entryWebsite"); }, "URL muss mit http:// oder https:// beginnen"},
        {"digit 1 in secret",
         [](EntryEditScreen* s) {
             // The section has to be open, since the secret of a closed section is not checked.
             // "ABC1" fails only because of its last character: 1 is outside A-Z and 2-7.
             s->openTotpSection();
             input(s, "entryTotpSecret")->setText(QStringLiteral("ABC1"));
         },
         [](EntryEditScreen* s) { return input(s, "entryTotpSecret"); },
         "Ungültiger TOTP-Schlüssel (nur A-Z, 2-7 erlaubt)"},
    };
    for (const Case& c : cases) {
        Screen screen = openNew();
        // A valid title comes first so that the other cases fail for their own input alone; the
        // blank-title case overwrites it.
        input(screen, "entryTitle")->setText(QStringLiteral("Titel"));
        c.fill(screen);
        save(screen);
        EXPECT_EQ(screen->errorText(c.input(screen)), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(isOpen(screen)) << c.name;
        // The refused screen is still on the navigator and is taken off before the next case adds
        // its own.
        navigator->pop();
    }
    EXPECT_EQ(source->adds, 0);
}

TEST_F(EntryEditScreenTest, EditingKeepsTotpSettingsWithANewSecretAndRemovesTheConfigurationOnRequest) {
    const VaultEntry stored =
        VaultEntry::create({.id = QStringLiteral("e1"),
                            .title = QStringLiteral("Bank"),
                            .password = QStringLiteral("alt"),
                            .otp = TotpConfig{QStringLiteral("OLD"), QStringLiteral("SHA256"), 8, 60},
                            .createdAt = 1000,
                            .passwordChangedAt = 1500});
    Screen screen = openEdit(stored);
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Eintrag bearbeiten"));
    EXPECT_EQ(input(screen, "entryTitle")->text(), QStringLiteral("Bank"));
    // The section opens by itself because the stored entry has a configuration.
    EXPECT_TRUE(screen->isTotpSectionOpen());
    EXPECT_EQ(input(screen, "entryTotpSecret")->text(), QStringLiteral("OLD"));
    EXPECT_FALSE(screen->isChanged()) << "loading is no edit";

    // Blanks are dropped and letters raised, so "jbsw y3dp" is stored as "JBSWY3DP". SHA256, 8 and
    // 60 have no part in this input and must come from the loaded configuration.
    input(screen, "entryTotpSecret")->setText(QStringLiteral("jbsw y3dp"));
    save(screen);
    const VaultEntry first = source->vault().entries[0];
    EXPECT_EQ(first.otp, (TotpConfig{QStringLiteral("JBSWY3DP"), QStringLiteral("SHA256"), 8, 60}));
    EXPECT_EQ(first.passwordChangedAt, 1500) << "the password did not change";
    EXPECT_EQ(first.createdAt, 1000);

    // Opened by id and not through `openEdit`, which would append a second entry with the id "e1".
    screen = open(QStringLiteral("e1"));
    QTest::mouseClick(test::childNamed<IconActionButton>(screen, "entryTotpRemove"), Qt::LeftButton);
    // Removing closes the section, and the following save then stores no configuration although
    // one was loaded.
    EXPECT_FALSE(screen->isTotpSectionOpen());
    input(screen, "entryPassword")->setText(QStringLiteral("neu"));
    save(screen);
    EXPECT_EQ(source->vault().entries[0].otp, std::nullopt);
    // The password went from "alt" to "neu", so the old 1500 gives way to the stopped clock's
    // time.
    EXPECT_EQ(source->vault().entries[0].passwordChangedAt, nowMs);
}

TEST_F(EntryEditScreenTest, PressingSaveTwiceQuicklySavesOnce) {
    Screen screen = openNew();
    input(screen, "entryTitle")->setText(QStringLiteral("Einmal"));
    // Keeps the first save unfinished after the click, which makes the moment between two presses
    // last as long as the test needs.
    source->holdOperations = true;
    QTest::mouseClick(test::childNamed<QPushButton>(screen, "entrySave"), Qt::LeftButton);
    // Checked right after the click without waiting: the screen must mark itself as saving before
    // it first gives up control, or a second press could slip in.
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(test::childNamed<QPushButton>(screen, "entrySave")->isEnabled());
    // Called directly because the button is disabled by now. The source is still held, so this
    // call has to end by itself without waiting for it.
    runTask(screen->submitEntryForm());  // a second press while the first save waits
    source->release();
    // Waiting for "at least one" lets a wrong second add reach the exact count below instead of
    // ending in a timeout.
    ASSERT_TRUE(waitUntil([&] { return source->adds >= 1 && navigator->depth() == 1; }));
    // Gives a late second add the chance to happen before the adds are counted.
    test::drainEvents();
    EXPECT_EQ(source->adds, 1);
    EXPECT_EQ(source->vault().entries.size(), 1);
}

// After the failed save the entry is in memory although the form is still open as a new one. The
// retry must therefore reuse that entry's id; a plain second add would leave two entries.
TEST_F(EntryEditScreenTest, RetryAfterAFailedAddEditsTheEntryAlreadyAdded) {
    Screen screen = openNew();
    input(screen, "entryTitle")->setText(QStringLiteral("Neu"));
    input(screen, "entryPassword")->setText(QStringLiteral("pw1"));
    source->failSaves = 1;  // the entry reaches the vault's memory, the file write fails
    save(screen);
    EXPECT_TRUE(isOpen(screen));
    EXPECT_FALSE(screen->isSaving());
    // The form must still count as unsaved, so that leaving it now would ask first.
    EXPECT_TRUE(screen->isChanged());
    // The failure names no local save that did not happen.
    EXPECT_EQ(snackbarText(), QStringLiteral("Speichern fehlgeschlagen: Bitte erneut versuchen."));
    ASSERT_EQ(source->vault().entries.size(), 1);
    // Remembered to show that the retry changes this same entry and does not replace it with one
    // under a new id.
    const QString id = source->vault().entries[0].id;

    input(screen, "entryPassword")->setText(QStringLiteral("pw2"));
    save(screen);
    ASSERT_EQ(source->vault().entries.size(), 1) << "no duplicate";
    EXPECT_EQ(source->vault().entries[0].id, id);
    EXPECT_EQ(source->vault().entries[0].password, QStringLiteral("pw2"));
    EXPECT_FALSE(isOpen(screen));
}

// The counterpart of the failed file write: here the vault is locked and the entry does not even
// reach memory. The retry must add it, as there is nothing to update, and must not treat the new
// entry as one deleted elsewhere.
TEST_F(EntryEditScreenTest, RetryAfterAnAddThatNeverArrivedAddsOnce) {
    Screen screen = openNew();
    input(screen, "entryTitle")->setText(QStringLiteral("Neu"));
    source->locked = true;
    save(screen);
    EXPECT_TRUE(source->vault().entries.isEmpty());
    EXPECT_TRUE(isOpen(screen)) << "the typed form stays";
    source->locked = false;
    save(screen);
    EXPECT_EQ(source->vault().entries.size(), 1);
    EXPECT_FALSE(isOpen(screen));
}

// Category and tags can change without the form counting as changed, while the star alone is
// enough to bring up the question.
TEST_F(EntryEditScreenTest, OnlyInputsAndTheStarCountAsUnsavedChanges) {
    Screen screen = openNew();
    ASSERT_FALSE(categoryChips(screen).isEmpty());
    QTest::mouseClick(categoryChips(screen)[0], Qt::LeftButton);
    EXPECT_EQ(screen->selectedCategory(), categoryChips(screen)[0]->name());
    test::childNamed<TagsEditor>(screen, "entryTags")->addTag(QStringLiteral("privat"));
    EXPECT_EQ(screen->tags(), QStringList{QStringLiteral("privat")});
    EXPECT_FALSE(screen->isChanged());
    // Leaving now loses those changes without a question.
    runTask(screen->requestLeave());
    EXPECT_FALSE(isOpen(screen));

    screen = openNew();
    QTest::mouseClick(test::childNamed<IconActionButton>(screen, "entryFavorite"), Qt::LeftButton);
    EXPECT_TRUE(screen->isChanged());
    // The task is kept because it stays unfinished while the dialog is open; it can only be run to
    // its end after a button has been pressed.
    auto leave = screen->requestLeave();
    // No wait is needed: `requestLeave` has to reach the dialog before it returns its task.
    auto* dialog = openDialogOf<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Aenderungen verwerfen?"));
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Abbrechen")), Qt::LeftButton);
    runTask(std::move(leave));
    EXPECT_TRUE(isOpen(screen));
    EXPECT_TRUE(screen->isFavorite()) << "edits are kept";

    // The title bar's back arrow asks as well; "Verwerfen" closes without saving.
    QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
    // Here the click starts the leaving and hands back no task, so the dialog has to be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return openDialogOf<AppDialog>() != nullptr; }));
    QTest::mouseClick(buttonNamed(openDialogOf<AppDialog>(), QStringLiteral("Verwerfen")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !isOpen(screen); }));
    EXPECT_EQ(source->adds, 0);
}

// An entry can be missing at two moments, when the form loads and when it is saved. Both close the
// screen, each with its own message.
TEST_F(EntryEditScreenTest, AnEntryThatIsGoneClosesTheEditor) {
    Screen screen = open(QStringLiteral("fehlt"));
    EXPECT_FALSE(isOpen(screen));
    EXPECT_EQ(snackbarText(),
              QStringLiteral("Eintrag nicht gefunden \u2013 möglicherweise auf einem anderen Gerät gelöscht."));

    const VaultEntry stored = VaultEntry::create({.title = QStringLiteral("Weg")});
    screen = openEdit(stored);
    source->vault().entries.clear();  // deleted elsewhere while the form is open
    input(screen, "entryTitle")->setText(QStringLiteral("Weg 2"));
    save(screen);
    EXPECT_FALSE(isOpen(screen));
    // The save must notice the loss before it sends an update, and must not bring the deleted
    // entry back by adding it.
    EXPECT_EQ(source->updates, 0);
    EXPECT_EQ(snackbarText(),
              QStringLiteral("Eintrag nicht mehr vorhanden \u2013 Änderungen konnten nicht gespeichert werden."));
}

TEST_F(EntryEditScreenTest, GeneratedPasswordFollowsTheVaultSettingsAndIsShown) {
    // Length 12 with only the third flag set has to give twelve digits.
    source->vault().settings.defaultGenerator = GeneratorConfig{12, false, false, true, false, std::nullopt};
    Screen screen = openNew();
    EXPECT_TRUE(screen->isPasswordHidden());
    screen->generatePasswordIntoForm();
    const QString generated = input(screen, "entryPassword")->text();
    EXPECT_EQ(generated.size(), 12);
    // This would also hold for an empty text, so it proves something only together with the length
    // check before it.
    EXPECT_TRUE(std::all_of(generated.begin(), generated.end(), [](QChar c) { return c.isDigit(); }));
    EXPECT_FALSE(screen->isPasswordHidden());
    EXPECT_EQ(input(screen, "entryPassword")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(screen->isChanged());
    EXPECT_EQ(snackbarText(), QStringLiteral("Neues Passwort generiert"));

    // Settings the generator cannot serve leave the form as it is.
    source->vault().settings.defaultGenerator = GeneratorConfig{12, false, false, false, false, std::nullopt};
    // The settings were replaced while the screen was open. Ones remembered from the first call
    // would very likely produce another password here, so an unchanged text also shows that they
    // are read anew each time.
    screen->generatePasswordIntoForm();
    EXPECT_EQ(input(screen, "entryPassword")->text(), generated);
}

TEST_F(EntryEditScreenTest, IconPickerResultSetsTheIconUrl) {
    Screen screen = openEdit(VaultEntry::create(
        {.title = QStringLiteral("Mit Bild"), .iconUrl = QStringLiteral("https://a.example/i.png")}));
    // As with leaving, the task waits on its dialog and is finished only after a symbol has been
    // clicked.
    auto choose = screen->chooseIcon();
    auto* picker = openDialogOf<IconPickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(test::childNamed<QLineEdit>(picker, "iconUrl")->text(), QStringLiteral("https://a.example/i.png"));
    // Any symbol would do; the fourth is taken, so the picker must offer at least four as direct
    // children.
    QTest::mouseClick(
        test::childNamed<QWidget>(picker, "iconSymbols")->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)[3],
        Qt::LeftButton);
    runTask(std::move(choose));
    EXPECT_EQ(screen->iconUrl(), std::nullopt) << "every symbol means no icon URL";
    // The icon belongs with category and tags: changing it does not mark the form as changed.
    EXPECT_FALSE(screen->isChanged());
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

// With the category chips wrapped onto several lines the form is taller than its one-line
// minimum: every field still gets its full height, so no text is cut at the bottom.
TEST_F(EntryEditScreenTest, NoFieldIsSqueezedAtNarrowWindowSizes) {
    Screen screen = openEdit(VaultEntry::create({.title = QStringLiteral("Bank"),
                                                 .username = QStringLiteral("anna.beispiel"),
                                                 .password = QStringLiteral("3ESqdVzJSfVY?]nJ=_i$"),
                                                 .website = QStringLiteral("https://banking.beispiel.org")}));
    for (const QSize size : {QSize(380, 560), QSize(480, 720), QSize(1200, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        // Root and navigator are both given the size, and the events are drained so that the
        // layouts have settled before heights are read.
        root->resize(size);
        navigator->resize(size);
        test::drainEvents();
        for (QLineEdit* field : screen->findChildren<QLineEdit*>()) {
            // Asks about visibility relative to the screen, so fields hidden in a closed section
            // are skipped; they need not have been laid out.
            if (!field->isVisibleTo(screen))
                continue;
            EXPECT_GE(field->height(), field->sizeHint().height()) << field->placeholderText().toStdString();
        }
    }
}

}  // namespace
}  // namespace lockmere

/*
 * Drives the generator tab through its real controls over a fake vault, with time for animations
 * and timers moved by hand. A change to a control goes into the current vault's settings and
 * starts a fade, in the course of which a new password appears; tests therefore call settle before
 * they read the preview. Copying passes the preview to a fake clipboard and on to the vault's
 * history, which the history cards then show. The cases also cover a vault that is synced,
 * switched or locked while the tab is open.
 */
#include "app/core/time/Clock.h"
#include "app/entries/generator/GeneratorHistoryCard.h"
#include "app/entries/generator/GeneratorHistoryView.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "app/ui/widgets/WrapAnywhereLabel.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/entries/otp/TabTestSupport.h"
#include "tests/support/FakeTime.h"
#include "tests/support/ManualAnimations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Numbers that classSwitch appends to the object name, so kDigits finds "generatorClass2". They
// follow the order of the class arguments in vaultWithGenerator.
constexpr int kUpper = 0, kLower = 1, kDigits = 2, kSymbols = 3;

VaultData vaultWithGenerator(qint64 length, bool upper, bool lower, bool digits, bool symbols) {
    VaultData data = VaultData::create();
    data.settings.defaultGenerator.length = length;
    data.settings.defaultGenerator.uppercase = upper;
    data.settings.defaultGenerator.lowercase = lower;
    data.settings.defaultGenerator.digits = digits;
    data.settings.defaultGenerator.symbols = symbols;
    return data;
}

// The tab's controls, found by their object names.
QSlider* lengthSlider(GeneratorTab& tab) { return childNamed<QSlider>(&tab, QStringLiteral("generatorLength")); }
ToggleSwitch* classSwitch(GeneratorTab& tab, int index) {
    return childNamed<ToggleSwitch>(&tab, QStringLiteral("generatorClass%1").arg(index));
}
QLineEdit* excludeField(GeneratorTab& tab) { return childNamed<QLineEdit>(&tab, QStringLiteral("generatorExclude")); }
QPushButton* copyButton(GeneratorTab& tab) { return childNamed<QPushButton>(&tab, QStringLiteral("generatorCopy")); }
PasswordStrengthMeter* strengthMeter(GeneratorTab& tab) {
    return childNamed<PasswordStrengthMeter>(&tab, QStringLiteral("generatorMeter"));
}
GeneratorHistoryView* historyView(GeneratorTab& tab) {
    return childNamed<GeneratorHistoryView>(&tab, QStringLiteral("generatorHistory"));
}

class GeneratorTabTest : public ::testing::Test {
protected:
    // Runs after the test's own tab and vault are destroyed but before the fixture's animations,
    // timers and clipboard go, so work still queued finds these in place.
    void TearDown() override { drainEvents(); }

    // Runs the animations until the running regeneration (fade out, new password, fade in) ends.
    bool settle(GeneratorTab& tab) {
        // Returns at once if no fade is running, so it can also follow an action that should not
        // regenerate. The result is false if the fade does not end, hence the ASSERT_TRUE around
        // the calls.
        return animations.advanceUntil([&] { return !tab.isFading(); });
    }

    ManualAnimations animations;
    // Handed to each tab by the tests. As a fixture member it outlives the tab, which is a local
    // of the test body.
    ManualTimers timers;
    ClipboardScope clipboard;
};

QStringList historyPasswords(const FakeCurrentVault& vault) {
    QStringList out;
    for (const GeneratorHistoryItem& item : vault.data()->settings.generatorHistory)
        out.append(item.password);
    return out;
}

// Asks for visibility too, because a closed dialog can remain among the top-level widgets until it
// is deleted. Returns null if none is open, which the clearing test uses to detect the end of the
// closing animation.
AppDialog* openAppDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<AppDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Matches the whole text and returns null if no button has it, so callers assert before clicking.
QPushButton* dialogButton(AppDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

}  // namespace

TEST_F(GeneratorTabTest, FirstPreviewIsEmptyDuringTheFadeThenHasTheVaultsLength) {
    FakeCurrentVault vault(vaultWithGenerator(16, true, true, true, true));
    GeneratorTab tab(vault, nullptr, timers);
    EXPECT_EQ(tab.shownPreview(), QStringLiteral("..."));
    // Stops 100 ms before the fade-out ends, when the placeholder must still be there.
    animations.advance(std::chrono::milliseconds(GeneratorTab::kFadeMs - 100));
    EXPECT_EQ(tab.shownPreview(), QStringLiteral("...")) << "still fading out";
    // The length is shown from the vault's settings right away, while the password is still to
    // come.
    EXPECT_EQ(tab.lengthText(), QStringLiteral("16"));
    EXPECT_EQ(lengthSlider(tab)->value(), 16);
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(tab.preview().size(), 16);
    EXPECT_EQ(tab.shownPreview(), tab.preview());
    EXPECT_GT(strengthMeter(tab)->score(), 0);
}

// A page scrolled with the wheel passes under the length slider: the slider leaves the turn
// to the page (the event goes on to its parents) and the length and the password stay; once
// the slider has the focus the wheel moves it.
TEST_F(GeneratorTabTest, TheWheelScrollsThePageUntilTheSliderHasTheFocus) {
    // Starting at 128 leaves room below, so a downward turn taken by the slider would show as a
    // smaller value.
    FakeCurrentVault vault(vaultWithGenerator(128, true, true, true, true));
    GeneratorTab tab(vault, nullptr, timers);
    tab.resize(380, 320);
    tab.show();
    ASSERT_TRUE(settle(tab));
    const QString password = tab.preview();
    QSlider* slider = lengthSlider(tab);
    // Whether the slider took the turn of the wheel.
    const auto turnWheelDown = [slider] {
        const QPointF at = slider->rect().center();
        // A vertical angle of -120 is one notch of a common wheel, turned down. The position is
        // the slider's centre, given in its own and in global coordinates.
        QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
        return event.isAccepted();
    };

    EXPECT_FALSE(turnWheelDown());
    EXPECT_EQ(slider->value(), 128);
    // If the turn had started a regeneration, it would be finished here, so the comparison below
    // would see the new password.
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(tab.preview(), password);

    slider->setFocus();
    EXPECT_TRUE(turnWheelDown());
    // Only the direction is checked, since the size of a wheel step depends on the slider and the
    // platform.
    EXPECT_LT(slider->value(), 128);
}

// The longest password at the narrowest window: the preview wraps inside the page.
TEST_F(GeneratorTabTest, ALongPasswordWrapsInsideANarrowPage) {
    FakeCurrentVault vault(vaultWithGenerator(16, true, true, true, true));
    GeneratorTab tab(vault, nullptr, timers);
    tab.resize(380, 560);
    tab.show();
    ASSERT_TRUE(settle(tab));
    // The vault starts at 16 characters; going to the slider's maximum afterwards also tests that
    // a preview already laid out wraps again when it grows.
    lengthSlider(tab)->setValue(lengthSlider(tab)->maximum());
    ASSERT_TRUE(settle(tab));
    ASSERT_GE(tab.preview().size(), 64);
    // If the long text raised the minimum width, the page could no longer be made as narrow as 380
    // pixels.
    EXPECT_LE(tab.minimumSizeHint().width(), 380);
    auto* preview = tab.findChild<WrapAnywhereLabel*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), tab.preview());
    // The label's right edge, converted into the tab's coordinates, must lie within the page.
    EXPECT_LE(preview->mapTo(&tab, QPoint(preview->width(), 0)).x(), 380);
    // The label must be at least as high as its text needs at this width, otherwise the last
    // wrapped lines would be cut off.
    EXPECT_GE(preview->height(), preview->heightForWidth(preview->width()));
}

TEST_F(GeneratorTabTest, TheLastClassCannotBeSwitchedOff) {
    FakeCurrentVault vault(vaultWithGenerator(12, false, false, true, false));
    GeneratorTab tab(vault, nullptr, timers);
    tab.resize(480, 900);
    tab.show();
    ASSERT_TRUE(settle(tab));
    const QString before = tab.preview();

    // Digits are the only class on, so this click would leave no characters to draw from. The
    // switch has to return to on and the vault's setting has to stay.
    QTest::mouseClick(classSwitch(tab, kDigits), Qt::LeftButton);
    EXPECT_TRUE(classSwitch(tab, kDigits)->isChecked());
    EXPECT_TRUE(vault.data()->settings.defaultGenerator.digits);
    EXPECT_EQ(snackbarText(&tab), QStringLiteral("Mindestens ein Zeichentyp muss aktiv sein"));
    EXPECT_FALSE(tab.isFading()) << "nothing regenerates";
    EXPECT_EQ(tab.preview(), before);

    // With a second class on, the first can go.
    QTest::mouseClick(classSwitch(tab, kLower), Qt::LeftButton);
    ASSERT_TRUE(settle(tab));
    QTest::mouseClick(classSwitch(tab, kDigits), Qt::LeftButton);
    ASSERT_TRUE(settle(tab));
    EXPECT_FALSE(vault.data()->settings.defaultGenerator.digits);
    EXPECT_TRUE(vault.data()->settings.defaultGenerator.lowercase);
    // With lowercase as the only remaining class, each character must be a lowercase letter; a
    // digit would mean the old settings were used.
    for (QChar c : tab.preview())
        EXPECT_TRUE(c.isLower()) << tab.preview().toStdString();
}

TEST_F(GeneratorTabTest, ExcludingAllDigitsOfTheOnlyClassGivesNoPasswordUntilOneIsAllowedAgain) {
    FakeCurrentVault vault(vaultWithGenerator(10, false, false, true, false));
    GeneratorTab tab(vault, nullptr, timers);
    tab.show();
    ASSERT_TRUE(settle(tab));

    excludeField(tab)->setFocus();
    // Excludes the whole alphabet of the only active class, so no password can be formed although
    // a class is still switched on.
    QTest::keyClicks(excludeField(tab), QStringLiteral("0123456789"));
    ASSERT_TRUE(settle(tab));
    // Typing during the fade-out is read after it; a later keystroke may find the fade running,
    // so one more regeneration makes sure the final text is in effect.
    tab.regeneratePassword();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(vault.data()->settings.defaultGenerator.excludeChars, QStringLiteral("0123456789"));
    // The password itself is empty while the label shows the placeholder, so "..." is never part
    // of preview().
    EXPECT_EQ(tab.preview(), QString());
    EXPECT_EQ(tab.shownPreview(), QStringLiteral("..."));
    EXPECT_EQ(strengthMeter(tab)->score(), 0);
    EXPECT_EQ(snackbarText(&tab),
              QStringLiteral("Generator-Einstellungen ungültig — bitte mindestens eine Zeichen-Klasse aktivieren."));

    QTest::keyClick(excludeField(tab), Qt::Key_Backspace);  // "9" allowed again
    ASSERT_TRUE(settle(tab));
    // Backspace removes the last typed character and leaves "012345678" excluded. The alphabet is
    // then just "9", and a length of 10 gives ten nines, the one case where the random result is
    // known exactly.
    EXPECT_EQ(tab.preview(), QStringLiteral("9999999999"));

    // An emptied field makes the exclusion absent.
    excludeField(tab)->selectAll();
    QTest::keyClick(excludeField(tab), Qt::Key_Backspace);
    ASSERT_TRUE(settle(tab));
    // The setting becomes absent, which is not the same as an empty string.
    EXPECT_EQ(vault.data()->settings.defaultGenerator.excludeChars, std::nullopt);
}

TEST_F(GeneratorTabTest, CopyingTwiceRecordsOnceAndANewPreviewGoesOnTop) {
    // A fixed clock lets the recorded time be compared exactly further down.
    const test::FakeClock clock(1'700'000'000'000);
    FakeCurrentVault vault(vaultWithGenerator(20, true, false, true, false));
    GeneratorTab tab(vault, nullptr, timers);
    tab.show();
    ASSERT_TRUE(settle(tab));
    EXPECT_FALSE(tab.historyShown());

    runTask(tab.copyGeneratedPassword());
    EXPECT_EQ(clipboard.clipboard->content, tab.preview());
    EXPECT_TRUE(tab.isCopied());
    EXPECT_EQ(copyButton(tab)->text(), QStringLiteral("Kopiert!"));
    // The button is disabled while it shows the copied mark, so the tests call the copy task
    // directly instead of clicking.
    EXPECT_FALSE(copyButton(tab)->isEnabled());
    EXPECT_EQ(snackbarText(&tab), QStringLiteral("Passwort kopiert"));
    runTask(tab.copyGeneratedPassword());
    // The second copy still runs to its end, but the newest history item already holds this
    // password, so there is no second write.
    EXPECT_EQ(vault.historyWrites, 1);
    EXPECT_TRUE(tab.historyShown());
    // Taken as a copy, because the next recording changes the list it comes from.
    const GeneratorHistoryItem item = vault.data()->settings.generatorHistory.first();
    EXPECT_EQ(item.password, tab.preview());
    EXPECT_EQ(item.length, 20);
    // The vault was set up with uppercase and digits only, which gives "A-9-".
    EXPECT_EQ(item.charset, QStringLiteral("A-9-"));
    EXPECT_EQ(item.generatedAt, 1'700'000'000'000);

    const QString first = tab.preview();
    tab.regeneratePassword();
    ASSERT_TRUE(settle(tab));
    runTask(tab.copyGeneratedPassword());
    // The current preview is on top and the earlier one below it, so the history runs from newest
    // to oldest.
    EXPECT_EQ(historyPasswords(vault), (QStringList{tab.preview(), first}));
    EXPECT_EQ(historyView(tab)->cards().size(), 2);

    // The copied mark goes after 1.2 s.
    timers.advance(std::chrono::milliseconds(GeneratorTab::kCopiedMs - 1));
    EXPECT_TRUE(tab.isCopied());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(tab.isCopied());
    EXPECT_EQ(copyButton(tab)->text(), QStringLiteral("Kopieren"));

    // A failing clipboard records nothing.
    clipboard.clipboard->failWrite = true;
    // A new password is needed first: the one already on top would not be recorded even by a
    // successful copy, and the unchanged count of 2 would prove nothing.
    tab.regeneratePassword();
    ASSERT_TRUE(settle(tab));
    runTask(tab.copyGeneratedPassword());
    EXPECT_EQ(vault.historyWrites, 2);
    EXPECT_EQ(snackbarText(&tab), QStringLiteral("Kopieren fehlgeschlagen"));
}

TEST_F(GeneratorTabTest, SettingsFollowTheTabsVaultByIdThroughSyncLockAndSwitch) {
    FakeCurrentVault vault(vaultWithGenerator(20, true, true, true, true), QStringLiteral("vault-a"));
    vault.addVault(QStringLiteral("vault-b"), vaultWithGenerator(30, true, true, true, true));
    GeneratorTab tab(vault, nullptr, timers);
    ASSERT_TRUE(settle(tab));

    // A change is made in the vault's stored settings.
    lengthSlider(tab)->setValue(24);
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(vault.vault(QStringLiteral("vault-a"))->settings.defaultGenerator.length, 24);

    // A sync replaces the payload (the old object is freed): the next change goes into the new
    // one and keeps what the sync brought.
    VaultData synced = vaultWithGenerator(12, true, true, true, true);
    vault.replaceData(synced);
    // Toggles one setting while the tab last worked with length 24. Writing back the tab's whole
    // old copy would restore 24; the expected result is the synced 12 with only symbols changed.
    QTest::mouseClick(classSwitch(tab, kSymbols), Qt::LeftButton);
    ASSERT_TRUE(settle(tab));
    // Refers into the vault's current payload, so it may be used only until that payload is
    // replaced or the vault is locked.
    const GeneratorConfig& afterSync = vault.vault(QStringLiteral("vault-a"))->settings.defaultGenerator;
    EXPECT_EQ(afterSync.length, 12);
    EXPECT_FALSE(afterSync.symbols);
    // The slider was at 24, so the controls take over the synced length as well.
    EXPECT_EQ(lengthSlider(tab)->value(), 12);
    EXPECT_EQ(tab.preview().size(), 12);

    // Another vault current: its settings are not touched; the tab goes on with its own copy.
    vault.switchTo(QStringLiteral("vault-b"));
    lengthSlider(tab)->setValue(40);
    ASSERT_TRUE(settle(tab));
    // Both vaults keep their lengths, 30 and 12, while the preview has the 40 characters just
    // chosen: the tab compares vault ids and does not simply write to whichever vault is current.
    EXPECT_EQ(vault.vault(QStringLiteral("vault-b"))->settings.defaultGenerator.length, 30);
    EXPECT_EQ(vault.vault(QStringLiteral("vault-a"))->settings.defaultGenerator.length, 12);
    EXPECT_EQ(tab.preview().size(), 40);

    // Back on its vault, changes reach it again.
    vault.switchTo(QStringLiteral("vault-a"));
    lengthSlider(tab)->setValue(16);
    ASSERT_TRUE(settle(tab));
    // Goes from 12 to 16 with the same tab, so a switch away does not cut it off from its vault
    // for good.
    EXPECT_EQ(vault.vault(QStringLiteral("vault-a"))->settings.defaultGenerator.length, 16);

    // Locked: every payload is gone; the tab still works on its copy.
    vault.lock();
    lengthSlider(tab)->setValue(8);
    ASSERT_TRUE(settle(tab));
    // No payload is left to read here, so the tab's own config is the only place where the new
    // length can be checked.
    EXPECT_EQ(tab.config().length, 8);
    EXPECT_EQ(tab.preview().size(), 8);
    EXPECT_FALSE(tab.historyShown());
}

TEST_F(GeneratorTabTest, HistoryIsMaskedUntilRevealed) {
    VaultData data = VaultData::create();
    GeneratorHistoryItem item;
    item.password = QStringLiteral("Zx9!Zx9!Zx9!");
    // Built from local time, and the card is expected to show the same clock time, so the test
    // gives "07:04" in whatever time zone it runs.
    item.generatedAt = QDateTime(QDate(2024, 3, 5), QTime(7, 4)).toMSecsSinceEpoch();
    item.length = 12;
    item.charset = QStringLiteral("Aa9!");
    data.settings.generatorHistory = {item};
    FakeCurrentVault vault(data);
    GeneratorTab tab(vault, nullptr, timers);
    tab.resize(480, 900);
    tab.show();
    ASSERT_TRUE(settle(tab));

    ASSERT_TRUE(tab.historyShown());
    // value(0) returns a null pointer for an empty list, where an index would be out of range; the
    // next line then reports it.
    GeneratorHistoryCard* card = historyView(tab)->cards().value(0);
    ASSERT_NE(card, nullptr);
    // Twelve bullets for twelve characters: a password this short is masked at its full length.
    EXPECT_EQ(card->shownPassword(), QString(12, QChar(0x2022)));
    EXPECT_EQ(card->detailLine(), QStringLiteral("05.03.2024 07:04  |  12 Zeichen  |  Aa9!"));
    QTest::mouseClick(card->revealButton(), Qt::LeftButton);
    EXPECT_EQ(card->shownPassword(), QStringLiteral("Zx9!Zx9!Zx9!"));
    EXPECT_EQ(card->revealButton()->toolTip(), QStringLiteral("Verbergen"));

    // Copying from the history changes neither the history nor the copied mark.
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return clipboard.clipboard->content == QStringLiteral("Zx9!Zx9!Zx9!"); }));
    EXPECT_FALSE(tab.isCopied());
    // The card's copy must not go through the recording that copyGeneratedPassword does, or old
    // passwords would move back to the top.
    EXPECT_EQ(vault.historyWrites, 0);
    // The mask stops at 16 bullets, so a password of 40 characters does not show its length this
    // way.
    EXPECT_EQ(GeneratorHistoryCard::maskedText(40).size(), 16);
}

TEST_F(GeneratorTabTest, ClearingTheHistoryAsksFirst) {
    VaultData data = VaultData::create();
    data.settings.generatorHistory = {GeneratorHistoryItem{QStringLiteral("abc"), 1, 3, QStringLiteral("-a--")}};
    FakeCurrentVault vault(data);
    GeneratorTab tab(vault, nullptr, timers);
    tab.resize(480, 900);
    tab.show();
    ASSERT_TRUE(settle(tab));

    // Cancel has to come first: the history must still be there for the second round, and deleting
    // it ends the need for the button.
    for (const char* choice : {"Abbrechen", "Loeschen"}) {
        QTest::mouseClick(historyView(tab)->clearButton(), Qt::LeftButton);
        AppDialog* dialog = nullptr;
        // The dialog opens some time after the click. The condition stores the pointer as it
        // checks, so dialog is set when the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (dialog = openAppDialog()) != nullptr; }));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Historie loeschen?"));
        QPushButton* button = dialogButton(dialog, QString::fromUtf8(choice));
        ASSERT_NE(button, nullptr);
        button->click();
        // Closing is animated and the animations move only by hand, so they are advanced until no
        // dialog is visible.
        ASSERT_TRUE(animations.advanceUntil([&] { return openAppDialog() == nullptr; }));
        // Lets the code that waits for the answer continue before the history is examined.
        drainEvents();
        // One check for both rounds: the history must be empty exactly when the choice was to
        // delete.
        EXPECT_EQ(vault.data()->settings.generatorHistory.isEmpty(), QByteArray(choice) == "Loeschen") << choice;
    }
    EXPECT_FALSE(tab.historyShown());
}

namespace {

// Dragging the slider fast: changes that come while the new preview fades in are not lost, the
// preview ends with the length the badge shows.
TEST_F(GeneratorTabTest, AFastDragEndsWithThePreviewOfTheShownLength) {
    FakeCurrentVault vault(vaultWithGenerator(20, true, true, true, true));
    GeneratorTab tab(vault, nullptr, timers);
    tab.show();
    ASSERT_TRUE(settle(tab));
    // The rounds end at lengths 4, 5 and 6, so each one needs a fresh password and cannot pass
    // with the one left from the round before.
    for (int round = 0; round < 3; ++round) {
        // Runs through 87, 80 and so on down to 10, twelve values. At a sixth of a fade each, some
        // arrive during the fade-out and some during the fade-in.
        for (int length = 87; length >= 4; length -= 7) {
            lengthSlider(tab)->setValue(length);
            // Twelve changes spread over one fade-out and fade-in.
            animations.advance(std::chrono::milliseconds(GeneratorTab::kFadeMs / 6));
        }
        // Set without a pause after the loop, so this last change may meet a running fade; it must
        // still decide the final password.
        lengthSlider(tab)->setValue(4 + round);
        ASSERT_TRUE(settle(tab));
        EXPECT_EQ(tab.lengthText(), QString::number(4 + round));
        // Compared with the badge text above: both must show the last value, for example 4 in the
        // first round and not the 10 the loop ended with.
        EXPECT_EQ(tab.preview().size(), 4 + round);
        EXPECT_EQ(tab.shownPreview(), tab.preview());
    }
}

}  // namespace

// The custom-field editor with an owner that stores every new list and hands it back, as the
// entry editor does.

#include "app/entries/edit/CustomFieldDatePicker.h"
#include "app/entries/fields/CustomFieldRow.h"
#include "app/entries/fields/CustomFieldsEditor.h"
#include "app/entries/fields/FieldTypeChoosers.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/entries/support/EntryScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>

namespace lockmere {
namespace {

using test::drainEvents;
using test::runTask;
using test::waitUntil;

// Keeps three pieces of shared state: the editor under test, the list its owner last stored, and a
// running number of reported changes. Tests compare stored for what was reported and shownTexts
// for what the rows display, so a mismatch between model and widgets shows up.
class CustomFieldsEditorTest : public test::EntryScreenFixture {
protected:
    // Plays the owner: each reported list is stored first and then passed back through setFields,
    // so every edit in these tests also runs the editor's update path. The callback reads the
    // editor member, which is assigned only after the constructor returns, so it relies on no
    // change being reported during construction.
    CustomFieldsEditor* makeEditor(QList<CustomField> fields) {
        stored = fields;
        auto* page = new Page(QStringLiteral("Editor"));
        editor = new CustomFieldsEditor(fields, [this](const QList<CustomField>& changed) {
            stored = changed;
            ++changes;
            editor->setFields(changed);
        });
        page->setBody(editor);
        show(page);
        return editor;
    }
    // Two single-line text fields and a note at the end, so that removing or moving a row also
    // puts a different kind of input at a position.
    static QList<CustomField> three() {
        return {{QStringLiteral("A"), QStringLiteral("1"), false, FieldType::text},
                {QStringLiteral("B"), QStringLiteral("2"), false, FieldType::text},
                {QStringLiteral("C"), QStringLiteral("3"), false, FieldType::note}};
    }
    // Reads the label input and the value of each row in display order, giving for example "A=1".
    // It takes the texts from the widgets and not from stored, and valueText returns the real
    // value even when the row masks it.
    QStringList shownTexts() const {
        QStringList texts;
        for (CustomFieldRow* row : editor->rows())
            texts.append(test::childNamed<QLineEdit>(row, "fieldLabelInput")->text() + QLatin1Char('=') +
                         row->valueText());
        return texts;
    }

    CustomFieldsEditor* editor = nullptr;
    QList<CustomField> stored;
    int changes = 0;
};

TEST_F(CustomFieldsEditorTest, AddingAPinFromTheSheetGivesAHiddenMaskedField) {
    makeEditor({});
    EXPECT_EQ(test::childNamed<QLabel>(editor, "customFieldsCount")->text(), QStringLiteral("Eigene Felder (0)"));
    EXPECT_TRUE(test::childNamed<QWidget>(editor, "customFieldsEmptyCard")->isVisible());

    // The task is held unfinished while the test works on the sheet. The sheet is looked up right
    // after the call, so it has to be open before the call returns to the test.
    auto add = editor->chooseNewFieldType();
    auto* sheet = root->findChild<BottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    QAbstractButton* pin = nullptr;
    // The option is found by its visible text. If none matches, pin stays null and the assertion
    // below ends the test before the click.
    for (auto* option : sheet->findChildren<QAbstractButton*>()) {
        if (option->text() == QStringLiteral("PIN"))
            pin = option;
    }
    ASSERT_NE(pin, nullptr);
    QTest::mouseClick(pin, Qt::LeftButton);
    // The click only supplies the answer; stored may be read once the task has run to its end.
    runTask(std::move(add));

    ASSERT_EQ(stored.size(), 1);
    // A new field starts with empty label and value, and the PIN type alone turns hidden on.
    EXPECT_EQ(stored[0], (CustomField{QString(), QString(), true, FieldType::pin}));
    EXPECT_EQ(test::childNamed<QLabel>(editor, "customFieldsCount")->text(), QStringLiteral("Eigene Felder (1)"));
    EXPECT_FALSE(test::childNamed<QWidget>(editor, "customFieldsEmptyCard")->isVisible());
    CustomFieldRow* row = editor->rows()[0];
    EXPECT_TRUE(row->isValueMasked());
    // Masking with the flag first allows the input to carry further hints beside digits only.
    EXPECT_EQ(row->valueLine()->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);
    EXPECT_EQ(test::childNamed<IconActionButton>(row, "fieldHideButton")->toolTip(), QStringLiteral("Sichtbar machen"));

    // A dismissed sheet adds nothing.
    auto dismissed = editor->chooseNewFieldType();
    // Closing the sheet without a choice must still let the task finish, otherwise runTask would
    // have nothing to wait for but a pending answer.
    root->findChild<BottomSheet*>()->close();
    runTask(std::move(dismissed));
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(CustomFieldsEditorTest, TypingReportsUntrimmedTextsAndKeepsTheRow) {
    makeEditor(three());
    CustomFieldRow* first = editor->rows()[0];
    test::childNamed<QLineEdit>(first, "fieldLabelInput")->setFocus();
    // Two keystrokes give two reports, "A " and then "A x". If the first were trimmed on its way
    // back through setFields, the space would be lost and the result would be "Ax".
    QTest::keyClicks(test::childNamed<QLineEdit>(first, "fieldLabelInput"), QStringLiteral(" x"));
    EXPECT_EQ(stored[0].label, QStringLiteral("A x"));
    // Compares pointers: setFields has run after each keystroke, and a replaced row would take the
    // focus and the cursor with it.
    EXPECT_EQ(editor->rows()[0], first) << "typing never rebuilds the row";
    EXPECT_TRUE(test::childNamed<QLineEdit>(first, "fieldLabelInput")->hasFocus());

    // Hiding a url field changes the stored flag but the URL stays readable.
    stored[1].type = FieldType::url;
    editor->setFields(stored);
    // The row is looked up again after setFields, so the test does not depend on a type change
    // keeping the old row widget.
    QTest::mouseClick(test::childNamed<IconActionButton>(editor->rows()[1], "fieldHideButton"), Qt::LeftButton);
    EXPECT_TRUE(stored[1].hidden);
    EXPECT_FALSE(editor->rows()[1]->isValueMasked());
}

TEST_F(CustomFieldsEditorTest, RemovingTheMiddleRowKeepsEachRowsOwnTexts) {
    makeEditor(three());
    QTest::mouseClick(test::childNamed<IconActionButton>(editor->rows()[1], "fieldRemoveButton"), Qt::LeftButton);
    // Lets work queued by the click finish before the rows are read.
    drainEvents();
    EXPECT_EQ(stored.size(), 2);
    // Removing from the middle shifts C from position 2 to 1. An editor that only dropped the last
    // row and left the texts alone would show "B=2" here.
    EXPECT_EQ(shownTexts(), (QStringList{"A=1", "C=3"}));
    ASSERT_EQ(editor->rows().size(), 2);
    // Position 1 held the single-line field B before and now holds the note C, so the kind of
    // input has to follow the field and not the position.
    EXPECT_NE(editor->rows()[1]->valueNote(), nullptr) << "the note row became a note input";
}

TEST_F(CustomFieldsEditorTest, ReorderingMovesFieldsBothWays) {
    makeEditor(three());
    // The second argument is a gap in the list as it stands before the move. Moving 2 to gap 0
    // puts C in front; moving 0 to gap 3, one past the last index, puts it back at the end.
    editor->moveField(2, 0);
    EXPECT_EQ(shownTexts(), (QStringList{"C=3", "A=1", "B=2"}));
    editor->moveField(0, 3);
    EXPECT_EQ(shownTexts(), (QStringList{"A=1", "B=2", "C=3"}));

    // The same by dragging the first row's handle below the last row.
    root->resize(480, 900);
    // The new size has to be laid out first, because the drag target is computed from the rows'
    // real positions.
    drainEvents();
    QWidget* handle = editor->rows()[0]->dragHandle();
    const QWidget* last = editor->rows()[2];
    // A point two pixels above the last row's lower edge, converted through the window into the
    // handle's own coordinates, since the handle receives the events.
    const QPoint below =
        handle->mapFrom(editor->window(), last->mapTo(editor->window(), QPoint(5, last->height() - 2)));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand so that the move reports the left button as held. By Qt's convention a move
    // names no button of its own and lists the held ones separately.
    QMouseEvent move(QEvent::MouseMove, below, handle->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
    EXPECT_EQ(shownTexts(), (QStringList{"B=2", "C=3", "A=1"}));
    EXPECT_EQ(stored[2].label, QStringLiteral("A"));
}

TEST_F(CustomFieldsEditorTest, ChangingTheTypeKeepsTheTextsAndSetsTheHiddenDefault) {
    makeEditor(three());
    auto choose = editor->rows()[0]->chooseFieldType();
    auto* dialog = openDialogOf<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Feldtyp ändern"));
    QAbstractButton* secret = nullptr;
    for (auto* option : dialog->findChildren<QAbstractButton*>()) {
        if (option->text() == QStringLiteral("Geheimnis"))
            secret = option;
    }
    ASSERT_NE(secret, nullptr);
    QTest::mouseClick(secret, Qt::LeftButton);
    runTask(std::move(choose));
    // Only type and hidden differ from the first field of three(): hidden goes from false to true
    // with the secret type, while "A" and "1" stay.
    EXPECT_EQ(stored[0], (CustomField{QStringLiteral("A"), QStringLiteral("1"), true, FieldType::secret}));
    EXPECT_EQ(shownTexts()[0], QStringLiteral("A=1"));
    EXPECT_TRUE(editor->rows()[0]->isValueMasked());
}

TEST_F(CustomFieldsEditorTest, DatePickerOpensOnTodayAndWritesTheChosenDate) {
    makeEditor({{QStringLiteral("Ablauf"), QStringLiteral("01.01.2030"), false, FieldType::date}});
    CustomFieldRow* row = editor->rows()[0];
    ASSERT_NE(row->dateButton(), nullptr);
    auto pick = row->pickDate();
    auto* dialog = openDialogOf<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    // The field already holds 01.01.2030, yet the calendar starts on the current day and not on
    // the stored value.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(calendar->locale().language(), QLocale::German);
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    calendar->setSelectedDate(QDate(2024, 3, 5));
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("OK")), Qt::LeftButton);
    runTask(std::move(pick));
    // 5 March 2024 is written day first with leading zeros. The row pointer from before the dialog
    // is used again, so writing the value must not replace the row.
    EXPECT_EQ(row->valueText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(stored[0].value, QStringLiteral("05.03.2024"));
}

}  // namespace
}  // namespace lockmere

// Tag editor, category dialog and icon picker, driven through their widgets.

#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/icon/IconChoice.h"
#include "app/entries/icon/IconPickerDialog.h"
#include "app/entries/tags/TagsEditor.h"
#include "app/ui/widgets/Chip.h"
#include "tests/entries/support/EntryScreenFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>

#include <cstdlib>

namespace lockmere {
namespace {

using test::drainEvents;
using test::runTask;

class TagsCategoriesIconTest : public test::EntryScreenFixture {};

// Follows one editor from empty to one tag and back. `stored` holds the list the editor last
// reported through its callback, so it shows what an owner would save.
TEST_F(TagsCategoriesIconTest, TagsAreTrimmedNotDuplicatedAndSuggestedFromTheVault) {
    QStringList stored;
    auto* page = new Page(QStringLiteral("Tags"));
    auto* editor = new TagsEditor({}, {QStringLiteral("Finanzen"), QStringLiteral("Familie")},
                                  [&](const QStringList& tags) { stored = tags; });
    page->setBody(editor);
    // Pushing the page and draining events must come first, because isVisible() is true only once
    // the parents are shown as well.
    show(page);
    EXPECT_TRUE(editor->hint()->isVisible());
    EXPECT_FALSE(editor->suggestionsShown());

    // Suggestions are closed until the input has the focus, as the check above shows.
    editor->input()->setFocus();
    QTest::keyClicks(editor->input(), QStringLiteral("  Finanzen "));
    EXPECT_TRUE(editor->addAction()->isVisible());
    QTest::keyClick(editor->input(), Qt::Key_Return);
    EXPECT_EQ(stored, QStringList{QStringLiteral("Finanzen")});
    EXPECT_TRUE(editor->input()->text().isEmpty());
    // The focus stays in the input so that several tags can be typed in a row.
    EXPECT_TRUE(editor->input()->hasFocus());
    EXPECT_EQ(editor->chips().size(), 1);
    // The suggestions stay open under the empty input, without the tag just added.
    EXPECT_EQ(editor->shownSuggestions(), QStringList{QStringLiteral("Familie")});

    // The same tag again, this time without spaces: the stored list must keep its single item.
    QTest::keyClicks(editor->input(), QStringLiteral("Finanzen"));
    QTest::keyClick(editor->input(), Qt::Key_Return);
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(editor->input()->text(), QStringLiteral("Finanzen")) << "a duplicate stays in the input";

    // Upper case "FI" fits just "Finanzen", which the entry already has, so the list is empty;
    // "fa" then finds the remaining one.
    editor->input()->setText(QStringLiteral("FI"));
    EXPECT_TRUE(editor->shownSuggestions().isEmpty());
    editor->input()->setText(QStringLiteral("fa"));
    EXPECT_EQ(editor->shownSuggestions(), QStringList{QStringLiteral("Familie")});

    // Emits the chip's own signal in place of a click on its delete mark. The callback must then
    // report an empty list.
    emit editor->chips()[0]->deleteRequested();
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(TagsCategoriesIconTest, CategoryDialogSavesOnlyOnSaveAndReportsAFailedSave) {
    // The entry uses the category that is removed further down, to show that removing it from the
    // list leaves entries alone.
    source->vault().entries.append(
        VaultEntry::create({.title = QStringLiteral("x"), .category = QStringLiteral("Email")}));
    // A copy taken before either dialog opens, used to check both the cancelled and the saved
    // result.
    const QStringList before = source->vault().categories;
    int openerCalls = 0;

    auto* cancelled = new CategoryEditorDialog(
        source, [&] { ++openerCalls; }, navigator);
    auto cancelledDone = openDialog(cancelled);
    cancelled->input()->setText(QStringLiteral("Reisen"));
    // One addition and one removal, so the check after cancelling would notice either of them
    // reaching the vault.
    cancelled->addCategory();
    cancelled->removeCategory(QStringLiteral("Login"));
    QTest::mouseClick(buttonNamed(cancelled, QStringLiteral("Abbrechen")), Qt::LeftButton);
    // The opening task is run to its end before the dialog is deleted, so that nothing still waits
    // on it.
    runTask(std::move(cancelledDone));
    delete cancelled;
    EXPECT_EQ(source->vault().categories, before);
    EXPECT_EQ(openerCalls, 0);

    auto* dialog = new CategoryEditorDialog(
        source, [&] { ++openerCalls; }, navigator);
    auto done = openDialog(dialog);
    dialog->input()->setText(QStringLiteral("  Reisen "));
    dialog->addCategory();
    // An accepted name empties the input, while the refused duplicate below stays there to be
    // corrected.
    EXPECT_TRUE(dialog->input()->text().isEmpty());
    dialog->input()->setText(QStringLiteral("Reisen"));
    dialog->addCategory();
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("Reisen")) << "a listed name is not added twice";
    dialog->removeCategory(QStringLiteral("Email"));

    // Just the first save fails. The dialog must stay open with its edits so that the second click
    // can save them.
    source->failSaves = 1;
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Speichern")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(snackbarText(), QStringLiteral("Speichern fehlgeschlagen."));
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Speichern")), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(done)), QDialog::Accepted);
    delete dialog;

    // A removed name leaves its place and a new one goes to the end, so the comparison covers the
    // order too.
    QStringList expected = before;
    expected.removeOne(QStringLiteral("Email"));
    expected.append(QStringLiteral("Reisen"));
    EXPECT_EQ(source->vault().categories, expected);
    EXPECT_EQ(source->vault().entries[0].category, QStringLiteral("Email")) << "entries keep a removed category";
    // The callback count matches the two clicks on Save, the failed one included: the fake had
    // already changed the list in memory by then.
    EXPECT_EQ(openerCalls, 2);
}

// A category added to a list longer than the dialog shows is scrolled into view; the icon
// grid's rows keep their gaps and the grid sits in the middle of its page.
TEST_F(TagsCategoriesIconTest, NewCategoryAndIconGridStayInView) {
    for (int i = 0; i < 30; ++i)
        source->vault().categories.append(QStringLiteral("Kategorie %1").arg(i));
    auto* dialog = new CategoryEditorDialog(source, {}, navigator);
    auto done = openDialog(dialog);
    // The layout must be settled before the new row is added and again before it is measured,
    // hence the two drains.
    drainEvents();
    dialog->input()->setText(QStringLiteral("Zuletzt"));
    dialog->addCategory();
    drainEvents();
    // Finds the new row by its text. The input is a line edit, not a label, so it can't be
    // mistaken for the row.
    QLabel* added = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Zuletzt") && label->isVisible())
            added = label;
    ASSERT_NE(added, nullptr);
    auto* scroll = added->parentWidget()->parentWidget()->parentWidget()->parentWidget();  // row, list, viewport, area
    // The climb through four parents depends on how the dialog nests its widgets. If that changes,
    // this stops the test before the static cast below.
    ASSERT_NE(qobject_cast<QScrollArea*>(scroll), nullptr);
    QWidget* viewport = static_cast<QScrollArea*>(scroll)->viewport();
    // The label's rectangle in viewport coordinates; if the viewport contains it fully, the dialog
    // has scrolled far enough.
    const QRect shown(added->mapTo(viewport, QPoint(0, 0)), added->size());
    EXPECT_TRUE(viewport->rect().contains(shown)) << shown.y() << " in " << viewport->height();
    dialog->reject();
    runTask(std::move(done));
    delete dialog;

    IconPickerDialog picker(navigator, std::nullopt);
    auto picked = openDialog(&picker);
    drainEvents();
    // Direct children only, so buttons nested deeper don't count as cells. The list is used as
    // five cells per row: cell 4 ends the first row and cell 5 starts the second.
    const QList<QAbstractButton*> cells =
        test::childNamed<QWidget>(&picker, "iconSymbols")->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cells.size(), 30);
    // QRect::bottom() is the last pixel row inside the cell, one less than y plus height. A cell
    // at y 0 with height 40 has bottom 39, so a next row at 45 gives 6, which is a gap of 5
    // pixels.
    EXPECT_GE(cells[5]->y() - cells[0]->geometry().bottom(), 6) << "rows keep their gap";
    QWidget* page = cells[0]->parentWidget();
    const int left = cells[0]->x();
    // right() also lies inside the cell, hence the extra 1: with a page 300 wide and a last cell
    // ending at pixel 289, 300 - 289 - 1 leaves 10 free pixels.
    const int right = page->width() - cells[4]->geometry().right() - 1;
    // An odd number of spare pixels can't be split evenly, so a difference of one is accepted.
    EXPECT_LE(std::abs(left - right), 1) << "centred";
    picker.reject();
    // The picker lives on the stack, so its task has to finish before the scope ends.
    runTask(std::move(picked));
}

TEST_F(TagsCategoriesIconTest, IconPickerSaveOnlyOnTheUrlTab) {
    ASSERT_EQ(iconChoices().size(), 30);
    IconPickerDialog dialog(navigator, std::nullopt);
    auto done = openDialog(&dialog);
    EXPECT_FALSE(test::childNamed<QPushButton>(&dialog, "iconSave")->isVisible());
    // Tab 1 holds the address field, which needs Save; on the symbol tab a click on a cell is
    // itself the choice.
    test::childNamed<QTabBar>(&dialog, "iconTabs")->setCurrentIndex(1);
    EXPECT_TRUE(test::childNamed<QPushButton>(&dialog, "iconSave")->isVisible());
    test::childNamed<QLineEdit>(&dialog, "iconUrl")->setText(QStringLiteral("   "));
    QTest::mouseClick(test::childNamed<QPushButton>(&dialog, "iconSave"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "spaces only do nothing";
    test::childNamed<QLineEdit>(&dialog, "iconUrl")->setText(QStringLiteral("  https://bank.example/favicon.ico "));
    QTest::mouseClick(test::childNamed<QPushButton>(&dialog, "iconSave"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(done)), QDialog::Accepted);
    ASSERT_TRUE(dialog.result().has_value());
    // The address is stored without the spaces typed around it.
    EXPECT_EQ(dialog.result()->iconUrl, QStringLiteral("https://bank.example/favicon.ico"));

    test::childNamed<QTabBar>(&dialog, "iconTabs")->setCurrentIndex(0);
    EXPECT_FALSE(test::childNamed<QPushButton>(&dialog, "iconSave")->isVisible());
    // The same dialog is opened again while it still holds the address from before, to show that a
    // symbol replaces it.
    auto symbol = openDialog(&dialog);
    QTest::mouseClick(test::childNamed<QWidget>(&dialog, "iconSymbols")
                          ->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)
                          .last(),
                      Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(symbol)), QDialog::Accepted);
    // The chosen symbol leaves no address behind, so a result holds one kind of icon.
    EXPECT_EQ(dialog.result()->iconUrl, std::nullopt);
    EXPECT_EQ(test::childNamed<QWidget>(&dialog, "iconSymbols")
                  ->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)
                  .last()
                  ->toolTip(),
              QStringLiteral("Lizenz"));
}

}  // namespace
}  // namespace lockmere

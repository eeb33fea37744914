/*
 * Drives snack bars, bottom sheets, dialogs and the activity filter on one widget tree. The
 * fixture marks a root widget and hangs a snack bar host and a navigator on it, and the tests
 * raise overlays from a widget or page inside that tree. Snack bar time moves only when a test
 * advances the manual clock. Sheets and dialogs return a task at once, so a test holds the task,
 * clicks, and then runs it to its result.
 */
#include "app/platform/fakes/ManualTimers.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "app/ui/navigation/UserActivityFilter.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::runTask;
using test::waitUntil;

// A click as the platform delivers it: to the window first, which passes it to the widget.
void platformClick(QWidget* widget) {
    QWidget* window = widget->window();
    // A failed ASSERT leaves only this helper, and the calling test goes on. The widget's window
    // must have been shown before, or it may have no handle yet.
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// A root with a navigator, as the root view builds it; its snack bars run on a manual clock.
class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        // No pointer is kept: the root is the host's parent, and the tests find the host again
        // with SnackbarHost::of().
        new SnackbarHost(root.get(), timers);
        navigator = new Navigator(root.get());
        // The root has no layout, so the navigator gets the full size by hand.
        navigator->resize(480, 800);
        navigator->push(new Page(QStringLiteral("Start")), {QStringLiteral("/")});
        root->show();
    }

    // Declared before root and so destroyed after it: the clock outlives the host that runs on it.
    ManualTimers timers;
    std::unique_ptr<QWidget> root;
    Navigator* navigator = nullptr;
};

TEST_F(OverlaysTest, ASnackbarOutlivesTheScreenThatRaisedItAndEndsAfterItsTime) {
    auto* screen = new Page(QStringLiteral("Detail"));
    navigator->push(screen);
    showSnackbar(screen, QStringLiteral("Kopiert"), 150);
    navigator->pop();
    // Carries out deletions queued with deleteLater(), which no event loop does here. From now on
    // screen must not be used, so the host is looked up from the navigator.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    SnackbarHost* host = SnackbarHost::of(navigator);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->parentWidget(), root.get());
    EXPECT_TRUE(host->isShowing());
    EXPECT_EQ(host->currentText(), QStringLiteral("Kopiert"));
    timers.advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(host->isShowing());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(host->isShowing());
}

TEST_F(OverlaysTest, ANewSnackbarReplacesTheCurrentOneAndItsActionRuns) {
    int undone = 0;
    // The first member in the braces is the bar's colour, left unset here; the action's label and
    // callback follow it.
    showSnackbar(navigator, QStringLiteral("Eintrag gelöscht"), 5000,
                 {std::nullopt, QStringLiteral("Rückgängig"), [&] { ++undone; }});
    SnackbarHost* host = SnackbarHost::of(navigator);
    auto* action = host->findChild<QPushButton*>();
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(host->isShowing());

    showSnackbar(navigator, QStringLiteral("Eins"), 5000);
    showSnackbar(navigator, QStringLiteral("Zwei"), 4000, {QColor(0xFF, 0x44, 0x44)});
    EXPECT_EQ(host->currentText(), QStringLiteral("Zwei"));
    EXPECT_EQ(host->currentDurationMs(), 4000);
    EXPECT_EQ(root->findChildren<SnackbarHost*>().size(), 1);
    // The new message has its own time from when it appeared.
    timers.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(host->currentText(), QStringLiteral("Zwei"));
    // 3999 + 1 ms completes the second bar's 4000. Had the first bar's 5000 ms stayed in force, a
    // message would still show here.
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(host->isShowing());
}

TEST_F(OverlaysTest, BottomSheetGivesTheChosenValueOrNothingWhenDismissed) {
    auto* content = new QPushButton(QStringLiteral("Hell"));
    // The button needs no pointer to its sheet: closeFrom() starts at the button and ends the
    // sheet around it with the value 2.
    QObject::connect(content, &QPushButton::clicked, content, [content] { BottomSheet::closeFrom(content, 2); });
    auto chosen = showBottomSheet(navigator, content);
    ASSERT_TRUE(waitUntil([&] { return content->isVisible(); }));
    QTest::mouseClick(content, Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(chosen)).toInt(), 2);

    auto dismissed = showBottomSheet(navigator, new QLabel(QStringLiteral("Optionen")));
    // findChild() returns one match, so the first sheet must have left the tree by now.
    auto* sheet = root->findChild<BottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));  // on the scrim above the panel
    // Dismissal is an invalid QVariant. Its toInt() would give 0, so callers must test isValid()
    // to tell it from a chosen 0.
    EXPECT_FALSE(runTask(std::move(dismissed)).isValid());
}

TEST_F(OverlaysTest, DialogsAreAwaitedWithoutExec) {
    auto* dialog = new AppDialog(navigator->currentPage(), QStringLiteral("Eintrag löschen?"));
    // The dialog deletes itself on closing, so after the click on yes only the task may be used.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yes =
        dialog->addAction(QStringLiteral("Löschen"), QDialog::Accepted, AppDialog::ActionStyle::destructive);
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    auto answer = openDialog(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(answer)), QDialog::Accepted);

    // A dialog that goes away with its screen counts as rejected.
    auto* screen = new Page(QStringLiteral("Detail"));
    navigator->push(screen);
    // The page is the dialog's parent, so popping it takes the dialog along with no button
    // pressed. The task must still finish, or its caller would wait for ever.
    auto gone = openDialog(new AppDialog(screen, QStringLiteral("Frage")));
    navigator->pop();
    EXPECT_EQ(runTask(std::move(gone)), QDialog::Rejected);
}

TEST_F(OverlaysTest, PointerDownsAnywhereCountAsActivityKeysDoNot) {
    int activity = 0;
    UserActivityFilter filter([&] { ++activity; });
    auto* field = new QLineEdit(navigator->currentPage());
    field->show();

    // One press passes through the window and then the field, yet it must count once.
    platformClick(field);
    EXPECT_EQ(activity, 1);
    EXPECT_TRUE(field->hasFocus()) << "the press still reaches the widget";
    QTest::keyClicks(field, QStringLiteral("geheim"));
    QTest::mouseMove(field, QPoint(5, 5));
    EXPECT_EQ(activity, 1);

    auto* dialog = new AppDialog(field, QStringLiteral("Dialog"));
    QPushButton* ok = dialog->addAction(QStringLiteral("OK"), QDialog::Accepted);
    auto answer = openDialog(dialog);
    platformClick(ok);
    EXPECT_EQ(activity, 2) << "presses inside dialogs count too";
    runTask(std::move(answer));
    // This dialog has no delete-on-close attribute, so the test deletes it, after its task has
    // ended.
    delete dialog;
}

}  // namespace
}  // namespace lockmere

// Locking over the program's real root view and route table: whatever path locks the vault,
// nothing that showed a secret stays above the unlock screen.

#include "app/entries/edit/EntryEditScreen.h"
#include "app/platform/fakes/FakeTrayManager.h"
#include "app/platform/fakes/FakeWindowManager.h"
#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/PowerChannel.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/shell/window/TrayWindowController.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "tests/shell/support/RealAppFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace lockmere;
using namespace lockmere::test;

namespace {

enum class LockPath { hide, minimise, idleTimer, suspend, manual };

const char* nameOf(LockPath path) {
    switch (path) {
        case LockPath::hide:
            return "hide";
        case LockPath::minimise:
            return "minimise";
        case LockPath::idleTimer:
            return "idle timer";
        case LockPath::suspend:
            return "suspend";
        case LockPath::manual:
            return "manual";
    }
    return "?";
}

class LockResetTest : public RealAppFixture {
protected:
    // The detail page, the editor above it with its password revealed, a dialog over the editor
    // holding the password and a bottom sheet showing it.
    void openEverything() {
        Navigator* navigator = app->navigator();
        ASSERT_NE(navigator->pushNamed(routes::entryDetail, entryId), nullptr);
        auto* editor = qobject_cast<EntryEditScreen*>(navigator->pushNamed(routes::entryEdit, entryId));
        ASSERT_NE(editor, nullptr);
        settle();
        ASSERT_EQ(test::childNamed<QLineEdit>(editor, "entryPassword")->text(), kAppSecret);
        for (QAction* action : test::childNamed<QLineEdit>(editor, "entryPassword")->actions()) {
            if (action->toolTip() == QStringLiteral("Passwort anzeigen"))
                action->trigger();
        }
        ASSERT_FALSE(editor->isPasswordHidden());
        ASSERT_EQ(test::childNamed<QLineEdit>(editor, "entryPassword")->echoMode(), QLineEdit::Normal);

        auto* dialog = new AppDialog(editor, QStringLiteral("Passwort"));
        dialog->setBody(new QLineEdit(kAppSecret, dialog));
        dialog->open();
        ASSERT_NE(BottomSheet::open(editor, new QLabel(kAppSecret)), nullptr);
        settle();
        ASSERT_TRUE(holdsSecret());
    }

    void lockBy(LockPath path) {
        switch (path) {
            case LockPath::hide:
                scope->hide();
                break;
            case LockPath::minimise:
                scope->showMinimized();
                break;
            case LockPath::idleTimer:
                emit vault->autoLockTimer().expired();
                break;
            case LockPath::suspend: {
                FakeWindowManager window;
                FakeTrayManager tray;
                ChannelMessenger messenger;
                TrayWindowController controller(window, tray, messenger);
                controller.setLockCallback([this] { vault->lockAll(); });
                runTask(controller.initDesktopWindow());
                ASSERT_TRUE(messenger.send(kPowerChannelName, StandardMessageCodec::encodeText("suspend")));
                break;
            }
            case LockPath::manual:
                vault->lockCurrentVault();
                break;
        }
        settle();
        // The window comes back.
        scope->showNormal();
        settle();
    }

    // Whether any widget of the program holds the secret: fields, texts, labels.
    static bool holdsSecret() {
        for (QWidget* widget : QApplication::allWidgets()) {
            QString text;
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                text = edit->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
                text = plain->toPlainText();
            else if (auto* rich = qobject_cast<QTextEdit*>(widget))
                text = rich->toPlainText();
            if (text.contains(kAppSecret))
                return true;
        }
        return false;
    }

    static int visibleDialogs() {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += qobject_cast<QDialog*>(window) && window->isVisible() ? 1 : 0;
        return count;
    }

    UnlockScreen* unlockScreen() const { return qobject_cast<UnlockScreen*>(gate()->currentScreen()); }
};

TEST_F(LockResetTest, EveryLockLeavesOnlyTheUnlockScreenAndNoSecret) {
    for (LockPath path :
         {LockPath::hide, LockPath::minimise, LockPath::idleTimer, LockPath::suspend, LockPath::manual}) {
        SCOPED_TRACE(nameOf(path));
        unlock();
        openEverything();
        ASSERT_EQ(app->navigator()->depth(), 3);

        lockBy(path);

        EXPECT_FALSE(vault->isUnlockedWithData());
        EXPECT_EQ(app->navigator()->depth(), 1);
        EXPECT_EQ(app->navigator()->currentPage(), gate());
        EXPECT_EQ(gate()->shownScreen(), StartGate::Screen::unlockScreen);
        ASSERT_NE(unlockScreen(), nullptr);
        EXPECT_TRUE(unlockScreen()->isVisible());
        EXPECT_EQ(visibleDialogs(), 0);
        EXPECT_TRUE(app->findChildren<BottomSheet*>().isEmpty());
        EXPECT_FALSE(holdsSecret());
        // Typing goes into the password field at once.
        EXPECT_EQ(scope->focusWidget(), test::childNamed<PasswordField>(unlockScreen(), "unlockPassword"));

        // After the unlock the user starts from the home shell's first tab.
        unlock();
        EXPECT_EQ(app->navigator()->depth(), 1);
        auto* shell = qobject_cast<HomeShell*>(gate()->currentScreen());
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->selectedIndex(), 0);
        EXPECT_TRUE(shell->isVisible());
        vault->lockAll();
        settle();
    }
}

// The unlock screen of a program start and of a return from "Passwort vergessen?" takes the
// typing too.
TEST_F(LockResetTest, TheUnlockScreenHasTheFocusAtStartAndAfterTheForgotPage) {
    ASSERT_NE(unlockScreen(), nullptr);
    EXPECT_EQ(scope->focusWidget(), test::childNamed<PasswordField>(unlockScreen(), "unlockPassword")) << "start";
    ASSERT_NE(app->navigator()->pushNamed(routes::forgotPassword), nullptr);
    settle();
    app->navigator()->pop();
    settle();
    EXPECT_EQ(scope->focusWidget(), test::childNamed<PasswordField>(unlockScreen(), "unlockPassword")) << "back";
}

// Only leaving the unlocked state closes pages: a vault switch passes through loading with the
// home shell up, and a page pushed over the unlock screen ("Passwort vergessen?") stays while
// its reset runs through other locked states.
TEST_F(LockResetTest, PagesStayWhenNothingIsLocked) {
    unlock();
    ASSERT_NE(app->navigator()->pushNamed(routes::entryDetail, entryId), nullptr);
    vault->setVaultState(VaultState::loading);
    vault->setVaultState(VaultState::unlocked);
    settle();
    EXPECT_EQ(app->navigator()->depth(), 2);

    vault->lockAll();
    settle();
    ASSERT_EQ(app->navigator()->depth(), 1);
    ASSERT_NE(app->navigator()->pushNamed(routes::forgotPassword), nullptr);
    for (VaultState state : {VaultState::loading, VaultState::error, VaultState::locked}) {
        vault->setVaultState(state);
        settle();
        EXPECT_EQ(app->navigator()->depth(), 2);
    }
}

}  // namespace

#include "app/platform/Environment.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// A text field of each kind in one window: an ordinary one and two secret ones.
class SecretSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        plain = new QLineEdit(QStringLiteral("hallo welt"), &window);
        secret = new QLineEdit(QStringLiteral("geheimwort"), &window);
        words = new QPlainTextEdit(QStringLiteral("apfel birne kirsche"), &window);
        for (QWidget* field :
             {static_cast<QWidget*>(plain), static_cast<QWidget*>(secret), static_cast<QWidget*>(words)})
            layout->addWidget(field);
        SecretSelection::protect(secret);
        SecretSelection::protect(words);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QLineEdit* plain = nullptr;
    QLineEdit* secret = nullptr;
    QPlainTextEdit* words = nullptr;
};

// The primary selection as a field of a platform that has one fills it (the offscreen platform
// has none): the guard runs on its change, as on the clipboard's signal.
struct FakeSelection {
    bool owned = false;
    QString text;

    void select(const QString& selected) {
        owned = true;
        text = selected;
        SecretSelection::selectionChanged();
    }
    SecretSelection::Port port() {
        return {.owned = [this] { return owned; },
                .text = [this] { return text; },
                .setText = [this](const QString& value) { select(value); },
                .clear =
                    [this] {
                        owned = false;
                        text.clear();
                        SecretSelection::selectionChanged();
                    }};
    }
};

TEST_F(SecretSelectionTest, ASecretFieldsSelectionIsTakenBackAtOnce) {
    FakeSelection selection;
    Environment::current().part<SecretSelection::State>().port = selection.port();
    EXPECT_TRUE(SecretSelection::isProtected(secret));
    EXPECT_FALSE(SecretSelection::isProtected(plain));

    // An ordinary field's selection stays, and is what a secret one's is replaced with.
    plain->setFocus();
    selection.select(QStringLiteral("hallo"));
    EXPECT_EQ(selection.text, QStringLiteral("hallo"));
    for (QWidget* field : {static_cast<QWidget*>(secret), static_cast<QWidget*>(words)}) {
        field->setFocus();
        selection.select(QStringLiteral("geheim"));
        EXPECT_EQ(selection.text, QStringLiteral("hallo"));
        EXPECT_TRUE(selection.owned);
    }

    // Another program took the selection over: a secret text after it leaves the selection
    // empty, the other program's text is not this program's to put back.
    selection.owned = false;
    selection.text = QStringLiteral("fremd");
    SecretSelection::selectionChanged();
    selection.select(QStringLiteral("geheim"));
    EXPECT_FALSE(selection.owned);
    EXPECT_TRUE(selection.text.isEmpty());
}

// The same with the system's primary selection, where the platform has one (X11): selecting
// with the mouse or the keyboard in a secret field leaves the selection as it was.
TEST_F(SecretSelectionTest, SelectingInASecretFieldLeavesThePrimarySelectionAlone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    plain->setFocus();
    clipboard->setText(QStringLiteral("vorher"), QClipboard::Selection);
    const QPoint inside(10, secret->height() / 2);

    secret->setFocus();
    secret->selectAll();
    QTest::mouseRelease(secret, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("vorher"));
    QTest::keyClick(secret, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("vorher"));
    secret->setEchoMode(QLineEdit::Normal);  // a password shown with the eye button
    QTest::mouseDClick(secret, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(secret, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("vorher"));

    words->setFocus();
    words->selectAll();
    QTest::mouseRelease(words->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("vorher"));

    // An ordinary field still fills it.
    plain->setFocus();
    plain->selectAll();
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(10, plain->height() / 2));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("hallo welt"));
}

}  // namespace
}  // namespace lockmere

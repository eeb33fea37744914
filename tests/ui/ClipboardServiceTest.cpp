/*
 * Checks how ClipboardService copies secrets, empties the clipboard when the time is up and leaves
 * foreign text alone. The fixture puts a fake clipboard and a fake clock into the service's State
 * in the current Environment, so a test copies through the service, alters the fake directly and
 * moves time by hand. Copying and clearing are coroutines, which runTask drives. The last test
 * drops the fake and goes through Qt's own clipboard.
 */
#include "app/platform/Environment.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace lockmere {
namespace {

using test::runTask;
using namespace std::chrono_literals;

// A clipboard the test can change behind the service's back, or make unreadable.
class FakeClipboard final : public ClipboardBackend {
public:
    // Counts clears as well as copies, since a clear arrives here as an empty text. It leaves
    // `content` holding an empty string, not nullopt.
    QCoro::Task<void> writeText(QString text, bool secret) override {
        ++writes;
        content = text;
        lastSecret = secret;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readText() override {
        if (failRead)
            throw std::runtime_error("clipboard locked by another program");
        // A copy: QCoro moves from a named lvalue given to co_return.
        co_return std::optional<QString>(content);
    }

    // nullopt means no text on the clipboard. It does not equal QString(), so tests can tell it
    // from a clipboard the service has emptied.
    std::optional<QString> content;
    bool lastSecret = false;
    bool failRead = false;
    int writes = 0;
};

class ClipboardServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        clipboard = std::make_shared<FakeClipboard>();
        Environment::current().part<ClipboardService::State>().backend = clipboard;
        Environment::current().part<ClipboardService::State>().timers = &time.timers();
    }
    // Runs before the members are destroyed, while the fake clipboard and clock still exist.
    // clearNow makes the service forget text a test left behind, because State lives outside the
    // fixture.
    void TearDown() override {
        ClipboardService::cancelClearTimers();
        runTask(ClipboardService::clearNow());
    }

    // Declared before dropClearTimer because members are destroyed in reverse order: the timer
    // goes first, then its clock.
    test::FakeTime time;
    std::shared_ptr<FakeClipboard> clipboard;
    // The clear timer runs on `time`: it goes before `time` does, however the test ends.
    const test::OnExit dropClearTimer{
        [] { Environment::current().part<ClipboardService::State>().clearTimer.reset(); }};
};

TEST_F(ClipboardServiceTest, CopyMarksTheTextSecretAndClearsItWhenTheTimeIsUp) {
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 30));
    EXPECT_EQ(clipboard->content, QStringLiteral("abc"));
    EXPECT_TRUE(clipboard->lastSecret);
    EXPECT_TRUE(ClipboardService::hasPendingClear());

    // 30 s are 30,000 ms: nothing may happen at 29,999, and the next millisecond must clear.
    time.advance(29'999ms);
    EXPECT_EQ(clipboard->content, QStringLiteral("abc"));
    time.advance(1ms);
    EXPECT_EQ(clipboard->content, QString());
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    EXPECT_FALSE(ClipboardService::hasCopiedText());
}

// What clearIfUnchanged does with the clipboard by what it holds when the time is up.
TEST_F(ClipboardServiceTest, AutomaticClearOnlyEmptiesOurOwnText) {
    struct Case {
        const char* name;
        std::function<void(FakeClipboard&)> meanwhile;
        // nullopt stays only if nothing is written. A failed read counts as still ours, so the
        // text is cleared.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"still ours", [](FakeClipboard&) {}, QString()},
        {"user copied elsewhere", [](FakeClipboard& c) { c.content = QStringLiteral("xyz"); }, QStringLiteral("xyz")},
        {"no text on clipboard", [](FakeClipboard& c) { c.content = std::nullopt; }, std::nullopt},
        {"read fails", [](FakeClipboard& c) { c.failRead = true; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake, so a read failure set by one would carry over into the next.
        clipboard->failRead = false;
        // Zero seconds arms no timer, so only the direct call below clears.
        runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 0));
        c.meanwhile(*clipboard);
        runTask(ClipboardService::clearIfUnchanged());
        EXPECT_EQ(clipboard->content, c.expected);
        EXPECT_FALSE(ClipboardService::hasCopiedText());
        EXPECT_FALSE(ClipboardService::hasPendingClear());
    }
}

TEST_F(ClipboardServiceTest, SecondCopyRestartsTheTimerAndOnlyOneClearHappens) {
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("first"), 3));  // due at 3 s
    time.advance(1500ms);
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("second"), 3));  // due at 4.5 s
    // Taken after both copies, so any write added later is a clear.
    const int writesAfterCopies = clipboard->writes;
    time.advance(2000ms);  // past the first copy's time
    EXPECT_EQ(clipboard->content, QStringLiteral("second"));
    // 1.5 + 2 + 1 s make 4.5 s, exactly when the second copy is due.
    time.advance(1000ms);
    EXPECT_EQ(clipboard->content, QString());
    time.advance(1h);
    EXPECT_EQ(clipboard->writes, writesAfterCopies + 1);
}

TEST_F(ClipboardServiceTest, CopyWithZeroSecondsStaysUntilClearNow) {
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 0));
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    time.advance(1h);
    EXPECT_EQ(clipboard->content, QStringLiteral("abc"));

    runTask(ClipboardService::clearNow());
    EXPECT_EQ(clipboard->content, QString());
    EXPECT_FALSE(ClipboardService::hasCopiedText());
}

TEST_F(ClipboardServiceTest, ClearNowEmptiesTheClipboardEvenWithoutACopyAndCancelsThePendingClear) {
    clipboard->content = QStringLiteral("copied in another program");
    // Unlike clearIfUnchanged, this does not ask whose text is there.
    runTask(ClipboardService::clearNow());
    EXPECT_EQ(clipboard->content, QString());

    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 5));
    runTask(ClipboardService::clearNow());
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    clipboard->content = QStringLiteral("later copy");
    time.advance(1h);  // the cancelled timer's time passes
    EXPECT_EQ(clipboard->content, QStringLiteral("later copy"));
}

TEST(SystemClipboardTest, SecretCopiesCarryThePasswordManagerHint) {
    Environment::current().part<ClipboardService::State>().backend = nullptr;
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("s3cret"), 0));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
    // KDE's convention for clipboard managers: an entry with this hint is kept out of the history.
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));

    runTask(ClipboardService::clearIfUnchanged());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

}  // namespace
}  // namespace lockmere

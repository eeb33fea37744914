#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lockmere {
namespace {

using test::runTask;
using test::waitUntil;

// A clipboard the test can change behind the service's back, or make unreadable.
class FakeClipboard final : public ClipboardBackend {
public:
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

    std::optional<QString> content;
    bool lastSecret = false;
    bool failRead = false;
    int writes = 0;
};

class ClipboardServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        clipboard = std::make_shared<FakeClipboard>();
        ClipboardService::setBackendForTesting(clipboard);
        ClipboardService::setMillisecondsPerSecondForTesting(10);
    }
    void TearDown() override {
        ClipboardService::cancelClearTimers();
        runTask(ClipboardService::clearNow());
        ClipboardService::setBackendForTesting(nullptr);
        ClipboardService::setMillisecondsPerSecondForTesting(1000);
    }

    std::shared_ptr<FakeClipboard> clipboard;
};

TEST_F(ClipboardServiceTest, CopyMarksTheTextSecretAndClearsItWhenTheTimeIsUp) {
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 30));
    EXPECT_EQ(clipboard->content, QStringLiteral("abc"));
    EXPECT_TRUE(clipboard->lastSecret);
    EXPECT_TRUE(ClipboardService::hasPendingClear());

    ASSERT_TRUE(waitUntil([&] { return clipboard->content == QString(); }));
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    EXPECT_FALSE(ClipboardService::hasCopiedText());
}

// What clearIfUnchanged does with the clipboard by what it holds when the time is up.
TEST_F(ClipboardServiceTest, AutomaticClearOnlyEmptiesOurOwnText) {
    struct Case {
        const char* name;
        std::function<void(FakeClipboard&)> meanwhile;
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
        clipboard->failRead = false;
        runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 0));
        c.meanwhile(*clipboard);
        runTask(ClipboardService::clearIfUnchanged());
        EXPECT_EQ(clipboard->content, c.expected);
        EXPECT_FALSE(ClipboardService::hasCopiedText());
        EXPECT_FALSE(ClipboardService::hasPendingClear());
    }
}

TEST_F(ClipboardServiceTest, SecondCopyRestartsTheTimerAndOnlyOneClearHappens) {
    ClipboardService::setMillisecondsPerSecondForTesting(100);
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("first"), 3));  // due at 300 ms
    test::processEventsFor(150);
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("second"), 3));  // due at 450 ms
    const int writesAfterCopies = clipboard->writes;
    test::processEventsFor(200);  // past the first copy's time
    EXPECT_EQ(clipboard->content, QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return clipboard->content == QString(); }));
    test::processEventsFor(100);
    EXPECT_EQ(clipboard->writes, writesAfterCopies + 1);
}

TEST_F(ClipboardServiceTest, CopyWithZeroSecondsStaysUntilClearNow) {
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 0));
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    test::processEventsFor(50);
    EXPECT_EQ(clipboard->content, QStringLiteral("abc"));

    runTask(ClipboardService::clearNow());
    EXPECT_EQ(clipboard->content, QString());
    EXPECT_FALSE(ClipboardService::hasCopiedText());
}

TEST_F(ClipboardServiceTest, ClearNowEmptiesTheClipboardEvenWithoutACopyAndCancelsThePendingClear) {
    clipboard->content = QStringLiteral("copied in another program");
    runTask(ClipboardService::clearNow());
    EXPECT_EQ(clipboard->content, QString());

    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("abc"), 5));
    runTask(ClipboardService::clearNow());
    EXPECT_FALSE(ClipboardService::hasPendingClear());
    clipboard->content = QStringLiteral("later copy");
    test::processEventsFor(100);  // the cancelled timer's time passes
    EXPECT_EQ(clipboard->content, QStringLiteral("later copy"));
}

TEST(SystemClipboardTest, SecretCopiesCarryThePasswordManagerHint) {
    ClipboardService::setBackendForTesting(nullptr);
    runTask(ClipboardService::copyWithAutoClear(QStringLiteral("s3cret"), 0));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));

    runTask(ClipboardService::clearIfUnchanged());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

}  // namespace
}  // namespace lockmere

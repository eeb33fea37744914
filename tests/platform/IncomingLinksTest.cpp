// Links from outside the program: which pass, and the hand-over from a second start to the
// running instance over the user's private socket.

#include "app/platform/links/IncomingLink.h"
#include "app/platform/links/LinkInstanceChannel.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <thread>

using namespace lockmere;
using namespace lockmere::test;

TEST(IncomingLink, OnlyWellFormedOwnOrHttpsLinksPass) {
    for (const char* good : {"lockmere://oauth/gdrive?code=a%2Bb&state=x", "lockmere://invite/ABCD-EFGH-2345-WXYZ",
                             "https://cloud.example.org/invite/ABCD-EFGH-2345-WXYZ"})
        EXPECT_TRUE(acceptIncomingLink(QByteArray(good)).has_value()) << good;
    const QByteArray tooLong = "lockmere://invite/" + QByteArray(maxLinkBytes, 'A');
    for (const QByteArray& bad :
         {QByteArray("file:///etc/passwd"), QByteArray("http://cloud.example.org/oauth/x"), QByteArray("lockmere:"),
          QByteArray("lockmere://oauth/gdrive?code=a b"), QByteArray("lockmere://oauth/gdrive\n?code=a"),
          QByteArray("lockmere://user:pw@oauth/gdrive"), QByteArray("lockmere://oauth:8080/gdrive"),
          QByteArray("lockmere://invite/\xc3\x84"), QByteArray("--help"), QByteArray(), tooLong})
        EXPECT_FALSE(acceptIncomingLink(bad).has_value()) << bad.left(60).constData();
    EXPECT_EQ(linkFromArguments({"--verbose", "lockmere://invite/ABCD-EFGH-2345-WXYZ"}),
              QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ"));
    EXPECT_EQ(linkFromArguments({"alpha", "b c"}), std::nullopt);
}

class LinkChannel : public ::testing::Test {
protected:
    void SetUp() override { path = folder.path() + QStringLiteral("/lockmere/links"); }

    // A second start, in its own thread as in its own process: it blocks until answered.
    std::future<bool> forwardLater(const QUrl& link) {
        return std::async(std::launch::async, [p = path, link] { return LinkInstanceChannel::forward(p, link); });
    }
    bool waitFor(std::future<bool>& pending) {
        EXPECT_TRUE(
            waitUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
        return pending.get();
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(LinkChannel, ASecondStartHandsItsLinkToTheRunningInstance) {
    LinkInstanceChannel running(path);
    ASSERT_TRUE(running.listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QList<QUrl> received;
    int shows = 0;
    QObject::connect(&running, &LinkInstanceChannel::linkReceived, [&](const QUrl& link) { received << link; });
    QObject::connect(&running, &LinkInstanceChannel::showRequested, [&] { ++shows; });
    std::future<bool> second = forwardLater(QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ"));
    EXPECT_TRUE(waitFor(second));
    EXPECT_EQ(received, QList<QUrl>({QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ")}));
    EXPECT_EQ(shows, 0);
    // A second start without a link asks for the window.
    std::future<bool> plain = std::async(std::launch::async, [p = path] { return LinkInstanceChannel::askToShow(p); });
    EXPECT_TRUE(waitFor(plain));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(received.size(), 1);

    // The same socket cannot be claimed by another instance while this one runs.
    LinkInstanceChannel other(path);
    EXPECT_FALSE(other.listen());
}

// A socket file left behind by an instance that ended is taken over; a folder that others
// may enter is refused.
TEST_F(LinkChannel, StaleSocketAndOpenFolder) {
    {
        LinkInstanceChannel ended(path);
        ASSERT_TRUE(ended.listen());
    }
    LinkInstanceChannel next(path);
    EXPECT_TRUE(next.listen());

    const QString open = folder.path() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // Tightened, since it is this user's own folder.
    LinkInstanceChannel tightened(open + QStringLiteral("/links"));
    EXPECT_TRUE(tightened.listen());
    struct stat info {};
    ::stat(QFile::encodeName(open).constData(), &info);
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

// A forward to nobody fails (once its short wait for a listener is over); a raw connection that sends a foreign link
// gets "no".
TEST_F(LinkChannel, NobodyListeningAndRefusedLinks) {
    EXPECT_FALSE(LinkInstanceChannel::forward(path, QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ"), 500));
    EXPECT_FALSE(LinkInstanceChannel::askToShow(path, 500));
    LinkInstanceChannel running(path);
    ASSERT_TRUE(running.listen());
    int received = 0;
    QObject::connect(&running, &LinkInstanceChannel::linkReceived, [&] { ++received; });
    std::future<bool> foreign = forwardLater(QUrl("file:///etc/passwd"));
    EXPECT_FALSE(waitFor(foreign));
    EXPECT_EQ(received, 0);
}

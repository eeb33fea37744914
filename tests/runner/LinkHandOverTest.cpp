// A second start of the real program with a link: it hands the link to the running instance
// (here the test, listening where the program looks) and ends without a window of its own.

#include "app/platform/links/LinkInstanceChannel.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lockmere;

TEST(LinkHandOver, ASecondStartForwardsItsLinkAndEnds) {
    QTemporaryDir runtime;
    QTemporaryDir home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    LinkInstanceChannel running(runtime.path() + QStringLiteral("/lockmere/links"));
    ASSERT_TRUE(running.listen());
    QList<QUrl> received;
    QObject::connect(&running, &LinkInstanceChannel::linkReceived, [&](const QUrl& link) { received << link; });

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Should the hand-over fail, the program would start for real: in a home of its own.
    environment.insert(QStringLiteral("HOME"), home.path());
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(LOCKMERE_BUILD_DIR "/lockmere"),
                 {QStringLiteral("lockmere://invite/ABCD-EFGH-2345-WXYZ")});
    ASSERT_TRUE(second.waitForStarted());
    // A bounded wait for a loaded machine; nothing here depends on how long it takes.
    const bool ended = test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received, QList<QUrl>({QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ")}));
}

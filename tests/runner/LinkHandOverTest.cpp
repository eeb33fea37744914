// A second start of the real program with a link: it hands the link to the running instance
// (here the test, listening where the program looks) and ends without a window of its own.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// The running instance's end of the hand-over: one line with the link, answered "ok".
class RunningInstance {
public:
    explicit RunningInstance(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile::setPermissions(QFileInfo(path).path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        server.setSocketOptions(QLocalServer::UserAccessOption);
        listening = server.listen(path);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            QLocalSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
                buffer += socket->readAll();
                if (!buffer.endsWith('\n'))
                    return;
                received << QUrl(QString::fromLatin1(buffer.trimmed()));
                buffer.clear();
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        });
    }

    QLocalServer server;
    bool listening = false;
    QByteArray buffer;
    QList<QUrl> received;
};

}  // namespace

TEST(LinkHandOver, ASecondStartForwardsItsLinkAndEnds) {
    QTemporaryDir runtime;
    QTemporaryDir home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    RunningInstance running(runtime.path() + QStringLiteral("/lockmere/links"));
    ASSERT_TRUE(running.listening);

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
    EXPECT_EQ(running.received, QList<QUrl>({QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ")}));
}

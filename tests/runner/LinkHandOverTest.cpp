// Second starts of the real program: one program holds a vault folder. A second start hands
// its link, or the wish to see the window, to the running program (here the test, holding the
// folder's lock and listening where the program looks, or a real first start) and ends without
// a window of its own; a refused link ends the start with a message and nothing else; the
// folder's lock stands even when nobody answers, and the lock of a killed program is taken over.

#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace lockmere;

namespace {

// A bounded wait for a loaded machine; nothing here depends on how long it takes.
constexpr int kProgramLimitMs = 120000;

// The running instance's end of the hand-over: one line, answered "ok".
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
                received << QString::fromLatin1(buffer.trimmed());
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
    QStringList received;
};

struct Ended {
    bool ended = false;
    int exitCode = -1;
    QString errors;  // standard error
};

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && home.isValid());
        // The program's vault folder in this home (no user-dirs file: Documents).
        vaultFolder = home.path() + QStringLiteral("/Documents/Lockmere");
        ASSERT_TRUE(QDir().mkpath(vaultFolder));
        QFile::setPermissions(vaultFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        lockPath = vaultFolder + QStringLiteral("/.instance_lock");
        // One socket per vault folder, named by a digest of the folder's path.
        const QByteArray digest =
            QCryptographicHash::hash(vaultFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        socketPath = runtime.path() + QStringLiteral("/lockmere/links-") + QString::fromLatin1(digest);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Should a start not end, the program runs for real: in a home of its own.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        return environment;
    }

    void start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(LOCKMERE_BUILD_DIR "/lockmere"), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs a start to its end (killed when it does not end).
    Ended run(const QStringList& arguments) const {
        QProcess process;
        start(process, arguments);
        Ended result;
        result.ended = test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, kProgramLimitMs);
        if (!result.ended) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    // The process the folder's lock file names, 0 when there is none.
    qint64 lockHolder() const {
        QLockFile file(lockPath);
        qint64 pid = 0;
        QString hostname;
        QString application;
        return file.getLockInfo(&pid, &hostname, &application) ? pid : 0;
    }

    QTemporaryDir runtime;
    QTemporaryDir home;
    QString vaultFolder;
    QString lockPath;
    QString socketPath;
};

}  // namespace

// The program that holds the folder gets the link, or "show" from a start without one.
TEST_F(SecondStart, HandsItsLinkOrTheWishForTheWindowOverAndEnds) {
    QLockFile held(lockPath);
    ASSERT_TRUE(held.tryLock(0));
    RunningInstance running(socketPath);
    ASSERT_TRUE(running.listening);

    const Ended withLink = run({QStringLiteral("lockmere://invite/ABCD-EFGH-2345-WXYZ")});
    ASSERT_TRUE(withLink.ended);
    EXPECT_EQ(withLink.exitCode, 0);
    const Ended withoutLink = run({});
    ASSERT_TRUE(withoutLink.ended);
    EXPECT_EQ(withoutLink.exitCode, 0);
    EXPECT_EQ(running.received, QStringList({"lockmere://invite/ABCD-EFGH-2345-WXYZ", "show"}));
    EXPECT_EQ(lockHolder(), QCoreApplication::applicationPid());
}

// A link the program refuses ends the start with a word on standard error: nothing is handed
// over, and no program starts (no lock taken, no socket), whether or not one runs already.
TEST_F(SecondStart, ARefusedLinkEndsTheStartWithAMessage) {
    const QStringList refused = {
        QStringLiteral("lockmere://invite/") + QString(5000 - 18, QLatin1Char('A')),
        QStringLiteral("lockmere://invite/ABCD EFGH-2345-WXYZ"),
        QStringLiteral("lockmere://user:pw@invite/ABCD-EFGH-2345-WXYZ"),
    };
    for (const bool running : {false, true}) {
        std::unique_ptr<QLockFile> held;
        std::unique_ptr<RunningInstance> instance;
        if (running) {
            held = std::make_unique<QLockFile>(lockPath);
            ASSERT_TRUE(held->tryLock(0));
            instance = std::make_unique<RunningInstance>(socketPath);
            ASSERT_TRUE(instance->listening);
        }
        for (const QString& link : refused) {
            SCOPED_TRACE(link.left(60).toStdString() + (running ? " (a program runs)" : " (none runs)"));
            const Ended ended = run({link});
            ASSERT_TRUE(ended.ended);
            EXPECT_EQ(ended.exitCode, 2);
            EXPECT_TRUE(ended.errors.contains(QStringLiteral("the link was refused"))) << ended.errors.toStdString();
            EXPECT_EQ(lockHolder(), running ? QCoreApplication::applicationPid() : 0);
            if (!running)
                EXPECT_FALSE(QDir(runtime.path() + QStringLiteral("/lockmere")).exists());
        }
        if (instance)
            EXPECT_TRUE(instance->received.isEmpty());
    }
}

// A program that holds the folder but does not answer (it hangs, or its socket is gone): the
// second start ends with a message instead of running beside it.
TEST_F(SecondStart, TheFolderLockStandsWhenNobodyAnswers) {
    QLockFile held(lockPath);
    ASSERT_TRUE(held.tryLock(0));
    for (const QStringList& arguments : {QStringList(), QStringList({"lockmere://invite/ABCD-EFGH-2345-WXYZ"})}) {
        SCOPED_TRACE(arguments.isEmpty() ? "without a link" : "with a link");
        const Ended ended = run(arguments);
        ASSERT_TRUE(ended.ended);
        EXPECT_EQ(ended.exitCode, 3);
        EXPECT_TRUE(ended.errors.contains(QStringLiteral("holds the vault folder"))) << ended.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(socketPath));
        EXPECT_EQ(lockHolder(), QCoreApplication::applicationPid());
    }
}

// Two real programs: the second start brings the first one's window up and ends; once the
// first is killed, its stale lock is taken over by the next start.
TEST_F(SecondStart, TheRealProgramTakesOverAndHandsOver) {
    QProcess first;
    start(first, {});
    ASSERT_TRUE(test::waitUntil([&] { return lockHolder() == first.processId() && QFileInfo::exists(socketPath); },
                                kProgramLimitMs));

    const Ended second = run({});
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0);
    QString firstErrors;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            firstErrors += QString::fromLocal8Bit(first.readAllStandardError());
            return firstErrors.contains(QStringLiteral("another start asked for the window"));
        },
        kProgramLimitMs))
        << firstErrors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(), first.processId());

    first.kill();
    first.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    QProcess next;
    start(next, {});
    const bool tookOver = test::waitUntil([&] { return lockHolder() == next.processId(); }, kProgramLimitMs);
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
    EXPECT_TRUE(tookOver);
}

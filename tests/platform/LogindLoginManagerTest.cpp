#include "app/platform/power/LogindLoginManager.h"
#include "app/platform/power/SuspendForwarder.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

using namespace lockmere;
using lockmere::test::waitUntil;

namespace {

// logind's manager object as far as the program uses it. Each granted lock is a pipe whose
// write end goes to the caller: the read end reports a hang-up once every copy is closed,
// which is how logind notices a released lock.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        for (int fd : readEnds)
            ::close(fd);
    }

    // The index counts granted locks from 0, and at() throws for one not granted yet. The timeout
    // of 0 makes this a snapshot that does not block, so a release still on its way has to be
    // waited for by the caller.
    bool released(int index) const {
        pollfd p{readEnds.at(index), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

    QStringList calls;
    std::vector<int> readEnds;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        // Joined into one string so that a test can match the start and the end without fixing the
        // wording of the reason.
        calls << QStringList{what, who, why, mode}.join('|');
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        readEnds.push_back(fds[0]);
        // The original write end has to be closed after this copy is made. If it stayed open here,
        // the pipe would not hang up when the caller lets go, and released() would stay false.
        QDBusUnixFileDescriptor fd(fds[1]);  // keeps its own copy
        ::close(fds[1]);
        return fd;
    }
};

// A private bus daemon for one test, with logind's name on one connection and the program on
// another.
class LogindLoginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon not installed";
        // With --nofork the daemon stays the direct child that TearDown can kill, and
        // --print-address=1 writes the address to standard output, where it is read below.
        bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Qt keeps connections by name for the whole process. New names for each test prevent one
        // from getting a connection to an earlier test's daemon.
        static int round = 0;
        ++round;
        serverName = QStringLiteral("logind-server-%1").arg(round);
        clientName = QStringLiteral("logind-client-%1").arg(round);
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(serverName);
        QDBusConnection::disconnectFromBus(clientName);
        // TearDown also runs after SetUp has skipped, and then no daemon was started.
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished();
        }
    }

    // Connecting again under a name already in use returns the existing connection, so repeated
    // calls share the one that owns logind's name.
    QDBusConnection server() { return QDBusConnection::connectToBus(address, serverName); }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, clientName); }

    void publishLogind() {
        QDBusConnection connection = server();
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerObject("/org/freedesktop/login1", &logind, QDBusConnection::ExportAllSlots));
        // The name comes last: whoever sees it on the bus already finds the object behind it.
        ASSERT_TRUE(connection.registerService("org.freedesktop.login1"));
    }

    // True announces that the machine is about to sleep, false that it is awake again.
    void announceSleep(bool start) {
        auto signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        ASSERT_TRUE(server().send(signal));
    }

    QProcess bus;
    QString address;
    QString serverName;
    QString clientName;
    FakeLogind logind;
};

TEST_F(LogindLoginManagerTest, LocksBeforeSleepOverTheBus) {
    publishLogind();
    auto manager = std::make_shared<LogindLoginManager>(client());
    ASSERT_TRUE(manager->isAvailable());

    int suspends = 0;
    bool lockHeldWhileHandling = false;
    SuspendForwarder forwarder(manager);
    QObject::connect(&forwarder, &SuspendForwarder::suspending, [&] {
        ++suspends;
        // Read inside the handler, since the lock is gone soon after it returns. Index 0 is the
        // lock from the first request.
        lockHeldWhileHandling = !logind.released(0);
    });
    forwarder.start();
    ASSERT_TRUE(waitUntil([&] { return !forwarder.isRequesting(); }));
    ASSERT_EQ(logind.calls.size(), 1);
    EXPECT_TRUE(logind.calls[0].startsWith("sleep|Lockmere|"));
    EXPECT_TRUE(logind.calls[0].endsWith("|delay"));
    ASSERT_TRUE(forwarder.holdsInhibitor());
    EXPECT_FALSE(logind.released(0));

    announceSleep(true);
    ASSERT_TRUE(waitUntil([&] { return suspends > 0; }));
    EXPECT_EQ(suspends, 1);
    EXPECT_TRUE(lockHeldWhileHandling);
    EXPECT_TRUE(waitUntil([&] { return logind.released(0); }));

    // Waking up leads to a second Inhibit call, whose lock has index 1 and is still held at the
    // end.
    announceSleep(false);
    ASSERT_TRUE(waitUntil([&] { return forwarder.holdsInhibitor(); }));
    EXPECT_EQ(logind.calls.size(), 2);
    EXPECT_FALSE(logind.released(1));
}

// The daemon runs but publishLogind() is not called, so nobody owns logind's name. The request has
// to end without a lock instead of staying pending.
TEST_F(LogindLoginManagerTest, BusWithoutLogindFailsSoft) {
    auto manager = std::make_shared<LogindLoginManager>(client());
    SuspendForwarder forwarder(manager);
    forwarder.start();
    ASSERT_TRUE(waitUntil([&] { return !forwarder.isRequesting(); }));
    EXPECT_FALSE(forwarder.holdsInhibitor());
}

// Needs no daemon and so no fixture: the socket path does not exist, and the manager gets a
// connection that was never established.
TEST(LogindWithoutBusTest, MissingSystemBusFailsSoft) {
    auto manager = std::make_shared<LogindLoginManager>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/lockmere-bus"), "lockmere-no-bus"));
    EXPECT_FALSE(manager->isAvailable());
    SuspendForwarder forwarder(manager);
    forwarder.start();
    ASSERT_TRUE(waitUntil([&] { return !forwarder.isRequesting(); }));
    EXPECT_FALSE(forwarder.holdsInhibitor());
    QDBusConnection::disconnectFromBus("lockmere-no-bus");
}

}  // namespace

#include "LogindLoginManagerTest.moc"

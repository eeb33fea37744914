// The update check and the installer download against servers that answer too much, too slowly
// or not at all: each request ends with its error, on the test's clock, and nothing crashes
// (the request is cut off while the reply's signals run, and the client is destroyed right
// after the wait).

#include "app/integration/update/UpdateException.h"
#include "app/platform/Environment.h"
#include "app/platform/network/CloudConfig.h"
#include "tests/integration/update/UpdateFixture.h"
#include "tests/support/Overrides.h"

#include <QLoggingCategory>

#include <vector>

namespace lockmere::test {
namespace {

using namespace std::chrono_literals;
using standin::UpdateReply;

// Collects the warning lines of the updater while it lives.
class UpdateLog {
public:
    UpdateLog() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (context.category && QByteArrayView(context.category) == "lockmere.update")
                lines().append(text);
        });
    }
    ~UpdateLog() { qInstallMessageHandler(previous_); }
    UpdateLog(const UpdateLog&) = delete;
    UpdateLog& operator=(const UpdateLog&) = delete;

    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    QtMessageHandler previous_;
};

// What the hostile server does once the request has arrived: before each step of the clock it
// sends `piece` more bytes of a stalled body.
struct Script {
    qsizetype piece = 0;
    std::vector<std::chrono::milliseconds> steps;
};

class HostileUpdateServer : public UpdateFixture {
protected:
    // Runs `task` (already started and sending `path`) through the script and returns its result.
    template <typename T>
    T play(QCoro::Task<T> task, const QByteArray& path, int requestNumber, const Script& script) {
        if (!script.steps.empty()) {
            EXPECT_TRUE(waitUntil([&] { return server->count(path) >= requestNumber; }));
            for (std::chrono::milliseconds step : script.steps) {
                if (script.piece > 0)
                    server->sendMore(script.piece);
                drainEvents();
                timers.advance(step);
            }
        }
        return runTask(std::move(task));
    }
};

QByteArray versionReply(qsizetype padding) {
    return R"({"version":"9.0","releaseNotes":")" + QByteArray(padding, 'n') +
           R"(","windows":{"exe":"https://h/x.exe"}})";
}

TEST_F(HostileUpdateServer, CheckEndsWithoutAnswerAndLogsTheKind) {
    const std::chrono::milliseconds limit = checkTimeout;
    struct Case {
        const char* name;
        UpdateReply reply;
        Script script;
        const char* kind;
    };
    UpdateReply overCap = UpdateReply::json(200, versionReply(100 * 1024));
    UpdateReply announcesTooMuch = UpdateReply::json(200, versionReply(10));
    announcesTooMuch.announcedLength = qint64(5) << 30;
    announcesTooMuch.stallAfter = 0;
    UpdateReply overCapWithoutLength = UpdateReply::json(200, versionReply(100 * 1024));
    overCapWithoutLength.sendLength = false;
    UpdateReply trickle = UpdateReply::json(200, versionReply(10));
    trickle.stallAfter = 1;
    UpdateReply headersOnly = UpdateReply::json(200, versionReply(10));
    headersOnly.stallAfter = 0;
    UpdateReply silent = UpdateReply::json(200, versionReply(10));
    silent.silent = true;
    const Case cases[] = {
        {"reply over the cap", overCap, {}, "(size)"},
        {"reply over the cap without a length", overCapWithoutLength, {}, "(size)"},
        {"announces 5 GiB", announcesTooMuch, {}, "(size)"},
        // Data keeps coming, but the whole exchange has one time limit.
        {"trickles", trickle, {1, {limit / 4, limit / 4, limit / 4, limit / 4 + 1ms}}, "(network)"},
        {"headers, then nothing", headersOnly, {0, {limit}}, "(network)"},
        {"never answers", silent, {0, {limit}}, "(network)"},
    };
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateLog log;
        server->answer("/api/version", c.reply);
        UpdateService updater = service();
        QCoro::Task<std::optional<UpdateInfo>> check = updater.checkForUpdate();
        EXPECT_FALSE(play(std::move(check), "/api/version", ++requests, c.script).has_value());
        ASSERT_EQ(UpdateLog::lines().size(), 1);
        EXPECT_TRUE(UpdateLog::lines().first().startsWith(QStringLiteral("[UpdateService] check failed:")));
        EXPECT_TRUE(UpdateLog::lines().first().endsWith(QString::fromLatin1(c.kind)))
            << UpdateLog::lines().first().toStdString();
        EXPECT_EQ(timers.activeCount(), 0);  // no time limit is left running
    }
}

TEST_F(HostileUpdateServer, DownloadEndsWithItsErrorAndLeavesNoFile) {
    stallTimeout = 60s;
    maxInstallerBytes = 4096;
    const QByteArray installer(8192, 'q');
    struct Case {
        const char* name;
        UpdateReply reply;
        Script script;
        UpdateFailure failure;
        qint64 cap = 4096;
    };
    UpdateReply stalls{200, QByteArray(100, 'q'), "application/octet-stream", true, 10};
    UpdateReply silent{200, installer};
    silent.silent = true;
    UpdateReply hugeAnnounced{200, QByteArray(100, 'q')};
    hugeAnnounced.announcedLength = qint64(5) << 30;
    hugeAnnounced.stallAfter = 100;
    UpdateReply streamsPastTheCap{200, installer, "application/octet-stream", false, std::nullopt};
    const Case cases[] = {
        {"stalls after a few bytes", stalls, {0, {stallTimeout}}, UpdateFailure::network},
        {"never answers", silent, {0, {stallTimeout}}, UpdateFailure::network},
        {"announces 5 GiB", hugeAnnounced, {}, UpdateFailure::size, qint64(1) << 30},
        {"announces too much", UpdateReply{200, installer}, {}, UpdateFailure::size},
        {"streams past the cap", streamsPastTheCap, {}, UpdateFailure::size},
        {"status 404", UpdateReply{404, "nichts"}, {}, UpdateFailure::network},
    };
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maxInstallerBytes = c.cap;
        UpdateInfo info = offer("/setup.exe", installer);
        server->answer("/setup.exe", c.reply);
        UpdateService updater = service();
        try {
            play(updater.downloadInstaller(info, {}), "/setup.exe", ++requests, c.script);
            ADD_FAILURE() << "downloaded";
        } catch (const UpdateException& e) {
            EXPECT_EQ(e.failure(), c.failure) << e.message().toStdString();
        }
        EXPECT_TRUE(filesInFolder().isEmpty());
        EXPECT_EQ(timers.activeCount(), 0);
    }
}

TEST_F(HostileUpdateServer, SlowDownloadWithinTheStallLimitIsNotAStall) {
    stallTimeout = 60s;
    const QByteArray installer(4096, 's');
    UpdateInfo info = offer("/setup.exe", installer);
    server->answer("/setup.exe", UpdateReply{200, installer, "application/octet-stream", true, 0});
    QList<double> progress;
    UpdateService updater = service();
    QCoro::Task<DownloadedInstaller> download = updater.downloadInstaller(info, [&](double p) { progress << p; });
    ASSERT_TRUE(waitUntil([&] { return server->count("/setup.exe") == 1; }));
    // Four pieces, 45 s apart: three minutes in all, never 60 s without data.
    for (int piece = 1; piece <= 4; ++piece) {
        timers.advance(45s);
        server->sendMore(1024);
        ASSERT_TRUE(waitUntil([&] { return !progress.isEmpty() && progress.last() >= piece * 0.25; }));
    }
    const DownloadedInstaller file = runTask(std::move(download));
    EXPECT_EQ(file.sha256, sha256(installer));
}

// With the placeholder backend nothing leaves the machine: the check fails at once, before the
// event loop could run a lookup of the ".invalid" host, as a network failure.
TEST_F(HostileUpdateServer, PlaceholderBackendIsNeverAsked) {
    Environment::current().cloud = CloudConfig::defaults();
    UpdateLog log;
    UpdateService standard(UpdateEnvironment::standard());
    QCoro::Task<std::optional<UpdateInfo>> check = standard.checkForUpdate();
    EXPECT_TRUE(check.isReady());
    EXPECT_FALSE(runTask(std::move(check)).has_value());
    EXPECT_EQ(UpdateLog::lines(),
              QStringList{QStringLiteral("[UpdateService] check failed: lockmere::SocketException (network)")});
}

// Each failure of a download or check is logged by its kind, never by its text.
TEST_F(HostileUpdateServer, FailuresAreLoggedByKind) {
    struct Case {
        const char* name;
        std::function<void(UpdateInfo&)> change;
        const char* kind;
    };
    const Case cases[] = {
        {"digest differs", [](UpdateInfo& i) { i.exeSha256 = QString(64, QLatin1Char('0')); }, "(integrity)"},
        {"no digest", [](UpdateInfo& i) { i.exeSha256.reset(); }, "(integrity)"},
        {"plain http", [](UpdateInfo& i) { i.exeUrl = QStringLiteral("http://127.0.0.1/setup.exe"); }, "(refusedUrl)"},
        {"status 404", [this](UpdateInfo& i) { i.exeUrl = server->url(QStringLiteral("/missing.exe")); }, "(network)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateInfo info = offer("/setup.exe", "installer");
        c.change(info);
        UpdateLog log;
        try {
            runTask(service().downloadInstaller(info, {}));
            ADD_FAILURE() << "downloaded";
        } catch (const std::exception& e) {
            logUpdateFailure(QStringLiteral("[UpdateDialog] download"), e);
        }
        ASSERT_EQ(UpdateLog::lines().size(), 1);
        EXPECT_EQ(UpdateLog::lines().first(),
                  QStringLiteral("[UpdateDialog] download failed: UpdateException ") + QString::fromLatin1(c.kind));
    }
}

}  // namespace
}  // namespace lockmere::test

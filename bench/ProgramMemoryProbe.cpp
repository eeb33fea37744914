/*
 * Measures how much memory a separately started program holds once its vault is unlocked. The
 * entry function writes a generated vault into a temporary home, starts the program there and
 * polls the vault folder until a file with the bridge's port, token and process id can be read. It
 * then sends one unlock request over a local WebSocket, lets the program idle, reads the kernel's
 * memory summary for that process id and only then ends the program. Each wait runs the event loop
 * with a time limit, because the socket's signals arrive through it.
 */
#include "bench/ProgramMemoryProbe.h"

#include "app/core/model/Json.h"
#include "bench/ProgramHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QWebSocket>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lockmere::bench {

namespace {

// The generated vault is written under this password and the unlock request sends the same one, so
// both uses must stay on this constant.
const QString kUnlockedProgramPassword = QStringLiteral("correct horse battery staple");

struct ProgramBridgeInfo {
    quint16 port = 0;
    std::string token;
    qint64 pid = 0;  // the program's own (also when a wrapper started it)
};

// Runs the event loop until `done` or `ms` have passed.
template <typename Done>
bool spinProbeLoopUntil(Done done, int ms) {
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0 ms.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // Without this call the socket would neither connect nor deliver its messages, since both
        // happen in the event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The bridge's port and token once the program has written them (the home is new: no file of
// an earlier program lies there).
std::optional<ProgramBridgeInfo> readProgramBridgeInfo(const QString& folder) {
    QFile file(folder + QStringLiteral("/.bridge_info"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The poller may catch the file half written. The parse then throws, the result is empty and
    // the next round reads the file again.
    const std::string text = file.readAll().toStdString();
    try {
        const Json info = json::parse(std::string_view(text));
        return ProgramBridgeInfo{info.value("port", quint16{0}), info.value("token", std::string()),
                                 info.value("pid", qint64{0})};
    } catch (const std::exception&) {
        return std::nullopt;  // being written
    }
}

// The "<key>: <n> kB" lines of /proc/<pid>/smaps_rollup, in KiB.
QMap<QByteArray, qint64> smapsRollup(qint64 pid) {
    // An unreadable file leaves the map empty, which the caller takes as a failed measurement.
    QMap<QByteArray, qint64> values;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The header line with the address range does not end in " kB" and is passed over, as is
        // the empty piece after the last line break.
        if (colon <= 0 || !line.endsWith(" kB"))
            continue;
        // From "Rss:    61440 kB" the key is "Rss"; the rest loses its last three characters and
        // its blanks, which leaves 61440.
        values.insert(line.left(colon), line.mid(colon + 1).chopped(3).trimmed().toLongLong());
    }
    return values;
}

}  // namespace

// Returns 2 when the arguments or the set-up are unusable, 1 when a later step fails or the limit
// is missed, and 0 when it is met.
int runProgramMemoryProbe(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const QString programPath = QString::fromLocal8Bit(argv[2]);
    const int entries = std::atoi(argv[3]);
    const int settleSeconds = argc > 4 ? std::atoi(argv[4]) : 5;
    // Qt sees only the program name and leaves the probe's own arguments alone. QCoreApplication
    // keeps a reference to this count, so the variable has to outlive it.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    // Declared before the process, so the folder is removed only after the QProcess object is
    // gone.
    ProgramHome home;
    if (!home.isValid())
        return 2;
    home.writeVault(entries, kUnlockedProgramPassword);

    QProcess program;
    program.setProcessEnvironment(home.environment(QStringLiteral("offscreen")));
    program.setStandardOutputFile(QProcess::nullDevice());
    // The error output goes to a file so that `fail` can print its end.
    program.setStandardErrorFile(home.path() + QStringLiteral("/program.log"));
    // A wrapper such as heaptrack shows what the program holds.
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("LOCKMERE_PROBE_WRAPPER"));
    // With the wrapper "heaptrack -q" the list becomes heaptrack, -q, program, and the first item
    // is what gets started. With no wrapper the program is the only item and runs without
    // arguments.
    command << programPath;
    program.start(command.takeFirst(), command);
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qUtf8Printable(programPath));
        return 2;
    }
    std::optional<ProgramBridgeInfo> bridge;
    // Usable from here on, once the program runs: it prints the last 4000 bytes of the log, ends
    // the process and gives the exit code to return.
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s; the program's log:\n", what);
        QFile log(home.path() + QStringLiteral("/program.log"));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().right(4000).constData());
        program.kill();
        program.waitForFinished(5000);
        return 1;
    };
    // Each round stores its attempt in `bridge`, so after success the optional holds the values
    // used below.
    if (!spinProbeLoopUntil([&] { return (bridge = readProgramBridgeInfo(home.vaultFolder())).has_value(); }, 120000))
        return fail("the program wrote no bridge port");
    const qint64 pid = bridge->pid;

    // The unlock an extension sends: the program unlocks the vault and shows its home screen.
    QWebSocket client;
    std::optional<QString> reply;
    // Pushes (state changes) come in between; the reply carries the request's id.
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) {
        // A plain prefix test: it relies on the reply being written without blanks and with the id
        // as its first key.
        if (text.startsWith(QStringLiteral("{\"id\":\"u\"")))
            reply = text;
    });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(bridge->port)));
    if (!spinProbeLoopUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000))
        return fail("the bridge took no connection");
    Json request = Json::object();
    request["id"] = "u";
    request["action"] = "unlock";
    request["token"] = bridge->token;
    request["params"] = Json::object();
    request["params"]["password"] = json::toStd(kUnlockedProgramPassword);
    client.sendTextMessage(QString::fromStdString(json::dump(request)));
    if (!spinProbeLoopUntil([&] { return reply.has_value(); }, 60000))
        return fail("the unlock was not answered");
    const std::string replyText = reply->toStdString();
    const Json answer = json::parse(std::string_view(replyText));
    const Json* data = json::find(answer, "data");
    // Two flags must be true, the reply's own and the one inside "data"; a missing flag counts as
    // false.
    if (!answer.value("success", false) || !data || !data->value("success", false))
        return fail(("the unlock failed: " + replyText).c_str());

    // Left alone as a user would leave the unlocked window: deferred start-up work runs, timers fire.
    spinProbeLoopUntil([] { return false; }, settleSeconds * 1000);
    // Read before the signal below, because the /proc entry disappears with the process.
    const QMap<QByteArray, qint64> memory = smapsRollup(pid);
    client.close();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // This waits for the process QProcess started, which is the wrapper if there is one; it gets
    // up to ten seconds to end by itself.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (memory.isEmpty())
        return fail("no smaps_rollup");

    // 100 entries are held to 60 and 101 to 70.
    const double limitMb = entries > 100 ? 70 : 60;
    // The kernel's values are in KiB, so 62976 gives 61.5. A key the kernel does not report shows
    // as 0.
    const auto mb = [&](const char* key) { return static_cast<double>(memory.value(key)) / 1024.0; };
    std::printf("whole program, offscreen, %d entries unlocked, after %d s idle\n", entries, settleSeconds);
    std::printf("%-16s %9s %9s\n", "measure", "MB", "limit");
    // Resident memory alone decides the result; the other rows are for information.
    const bool met = mb("Rss") <= limitMb;
    std::printf("%-16s %9.1f %9.0f %s\n", "resident (RSS)", mb("Rss"), limitMb, met ? "met" : "MISSED");
    std::printf("%-16s %9.1f\n", "PSS", mb("Pss"));
    std::printf("%-16s %9.1f\n", "RSS anonymous", mb("Anonymous"));
    std::printf("%-16s %9.1f\n", "PSS anonymous", mb("Pss_Anon"));
    std::printf("%-16s %9.1f\n", "PSS files", mb("Pss_File"));
    std::fflush(stdout);
    return met ? 0 : 1;
}

}  // namespace lockmere::bench

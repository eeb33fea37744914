/*
 * Writes a 10,000-entry vault into a temporary home, starts the real program on it and lets a
 * separate client process load its bridge, then judges two of the client's figures against fixed
 * limits. The vault has to exist before the program starts, and the port and token are polled from
 * the file that announces the bridge. Each phase is one client run whose output line and scheduler
 * shares land in its Phase, from which the report is printed. The exit code is 0 when both limits
 * are met, 1 when one is missed and 2 when a program is absent, does not start or fails.
 */
#include "bench/BridgeProgramProbe.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/model/Json.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/integration/bridge/BridgeInfoFile.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "bench/BenchVaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <qcorotask.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lockmere::bench {

namespace {

const QString kProbeVaultPassword = QStringLiteral("correct horse battery staple");

// Time every thread of a process has so far run and waited for a core (runnable but not
// running, e.g. behind other processes on its core), in nanoseconds.
struct SchedTimes {
    long long runNs = 0;
    long long waitNs = 0;
};

// Adds up the first two fields of each thread's schedstat. The totals only mean something as a
// difference between two calls for the same process.
SchedTimes schedTimesOf(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    SchedTimes total;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        // A thread may end between the listing and this open; it is then left out instead of
        // failing the whole reading.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // A line "5000000 200000 12" adds 5 ms of running and 0.2 ms of waiting. value() gives an
        // empty array for a field that is not there, which converts to 0.
        const QList<QByteArray> fields = stat.readAll().split(' ');
        total.runNs += fields.value(0).toLongLong();
        total.waitNs += fields.value(1).toLongLong();
    }
    return total;
}

// Runs the process on these cores (all of them when the list is empty).
void pinTo(QProcess& process, const QList<int>& cores) {
    if (cores.isEmpty())
        return;
    // The modifier runs in the child between fork and exec, so the probe keeps its own affinity
    // while the started program and the threads it creates inherit the mask. It has to be set
    // before start(), and the list is captured by value because the lambda outlives this call.
    process.setChildProcessModifier([cores] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores)
            CPU_SET(core, &set);
        sched_setaffinity(0, sizeof set, &set);
    });
}

// "4,5" gives {4, 5} and "4,x,-1" gives {4}: parts that are no number or lie outside what a
// cpu_set_t holds are dropped. If nothing remains, the empty list means no pinning.
QList<int> coreList(const char* text) {
    QList<int> cores;
    for (const QByteArray& part : QByteArray(text).split(',')) {
        bool ok = false;
        const int core = part.toInt(&ok);
        if (ok && core >= 0 && core < CPU_SETSIZE)
            cores.append(core);
    }
    return cores;
}

struct BridgeInfo {
    int port = 0;
    std::string token;
};

// Polls for up to 60 s and gives up early when the program ends; both cases return nullopt.
std::optional<BridgeInfo> waitForBridgeInfo(const QString& path, QProcess& program) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60'000 && program.state() == QProcess::Running) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                // Incomplete JSON, a key that is absent or a value of the wrong type throws, so
                // the next round tries again. The view points into a temporary string that lives
                // until the end of this statement, long enough for the parse.
                const Json info = json::parse(std::string_view(file.readAll().toStdString()));
                return BridgeInfo{info.at("port").get<int>(), info.at("token").get<std::string>()};
            } catch (const std::exception&) {
                // Still being written.
            }
        }
        // Serves as a 50 ms pause that ends at once when the program exits. It also lets QProcess
        // notice that exit, since no event loop runs here to update state().
        program.waitForFinished(50);
    }
    return std::nullopt;
}

// Name and arguments are set up front; runClient fills in the rest, and only when the run
// succeeds.
struct Phase {
    const char* name;
    QStringList arguments;
    QByteArray clientLine;
    double programCpuPercent = 0;
    double programWaitPercent = 0;
};

// One client run: it connects and unlocks, then measures while the program's CPU time is taken.
bool runClient(const QString& clientPath, const BridgeInfo& info, const QList<int>& cores, qint64 programPid,
               Phase& phase) {
    QProcess client;
    // Errors go straight to the probe's stderr, while stdout stays a pipe because it carries the
    // "ready" line and the result.
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pinTo(client, cores);
    QStringList arguments = {QString::number(info.port), QString::fromStdString(info.token), kProbeVaultPassword};
    arguments += phase.arguments;
    client.start(clientPath, arguments);
    if (!client.waitForStarted(10'000))
        return false;
    // A chunk without a line end does not count as a line, so this goes on waiting, up to 120 s
    // for each further chunk.
    while (!client.canReadLine()) {
        if (!client.waitForReadyRead(120'000))
            return false;
    }
    if (client.readLine().trimmed() != "ready")
        return false;
    // Taken after "ready" and before "go", so connecting and unlocking are not part of the
    // measured CPU time.
    const SchedTimes before = schedTimesOf(programPid);
    QElapsedTimer wall;
    wall.start();
    client.write("go\n");
    // The client's exit marks the end of the measurement. On a failed return the QProcess
    // destructor kills a client that is still running.
    if (!client.waitForFinished(300'000) || client.exitCode() != 0)
        return false;
    const SchedTimes after = schedTimesOf(programPid);
    const auto elapsed = static_cast<double>(wall.nsecsElapsed());
    // Summed over threads, so it can pass 100: 1.5 s of running within 1 s of wall time gives 150
    // %.
    phase.programCpuPercent = 100.0 * static_cast<double>(after.runNs - before.runNs) / elapsed;
    phase.programWaitPercent = 100.0 * static_cast<double>(after.waitNs - before.waitNs) / elapsed;
    phase.clientLine = client.readAllStandardOutput().trimmed();
    return true;
}

// Finds a value in a line of space-separated key=value pairs: for "p99_ms=0.42 req_per_s=12000"
// the key "p99_ms" gives 0.42. Matching includes the '=', so a key that is merely the start of
// another does not match. An absent key gives -1.
double figure(const QByteArray& line, const QByteArray& key) {
    for (const QByteArray& pair : line.split(' ')) {
        if (pair.startsWith(key + '='))
            return pair.mid(key.size() + 1).toDouble();
    }
    return -1;
}

}  // namespace

int runBridgeProgramProbe(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QList<int> cores = argc > 2 ? coreList(argv[2]) : QList<int>();
    const bool hold = argc > 3 && std::strcmp(argv[3], "hold") == 0;
    // The program is expected one folder above the running benchmark, the client right beside it.
    const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString programPath = buildDir + QStringLiteral("/lockmere");
    const QString clientPath = QCoreApplication::applicationDirPath() + QStringLiteral("/lockmere_bridge_client");
    if (!QFile::exists(programPath) || !QFile::exists(clientPath)) {
        std::fprintf(stderr, "build the targets lockmere and lockmere_bridge_client first\n");
        return 2;
    }

    // The program's own HOME: its vault folder, settings and runtime folder.
    QTemporaryDir home;
    const QString vaultFolder = home.path() + QStringLiteral("/Documents/Lockmere");
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The XDG runtime folder has to be accessible to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    // Set while this process prepares the vault and cleared again right after; the started program
    // gets its folders through its environment instead.
    Environment::current().vaultFolder = vaultFolder;
    {
        // Cheaper than the defaults to keep preparation and unlocking short; unlocking lies
        // outside the measured span anyway. The same parameters go into the key derivation and the
        // file, so the password leads to the same key when the program unlocks it.
        KdfParams kdf = KdfParams::defaults();
        kdf.memory = 16384;
        kdf.iterations = 1;
        kdf.parallelism = 1;
        const SecureBytes masterKey = deriveKeyNow(kProbeVaultPassword, kdf);
        writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(loginsOnSites(10000).encode(), randomBytes32(),
                                                                     masterKey, kdf, QStringLiteral("probe"), 0));
        QCoro::waitFor(VaultRegistry::load());
    }
    Environment::current().vaultFolder = QString();

    // Declared after the temporary home, so on any return the program is destroyed, and killed if
    // still running, before its folder is removed.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing of the user's session: no keyring, no desktop.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    pinTo(program, cores);
    program.start(programPath, {});
    if (!program.waitForStarted(10'000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 2;
    }
    const std::optional<BridgeInfo> info = waitForBridgeInfo(bridgeInfoPath(vaultFolder), program);
    if (!info) {
        std::fprintf(stderr, "the program's bridge did not come up\n");
        program.kill();
        program.waitForFinished();
        return 2;
    }
    // The start screens settle before anything is measured.
    program.waitForFinished(2000);
    if (hold) {
        // For measuring by hand: the client's first arguments, until a line on standard input.
        std::printf("pid=%lld client arguments: %d %s '%s'\n", static_cast<long long>(program.processId()), info->port,
                    info->token.c_str(), kProbeVaultPassword.toUtf8().constData());
        // getchar() blocks next, and a piped stdout would otherwise hold the line back in its
        // buffer.
        std::fflush(stdout);
        std::getchar();
        program.terminate();
        program.waitForFinished(10'000);
        return 0;
    }

    // The message budget of a connection (100 at once, 20 a second after that) caps what one
    // client connection may ask; the requests are spread over enough connections that the
    // budget never holds the client back.
    Phase phases[] = {
        {"one request at a time", {QStringLiteral("latency"), QStringLiteral("10000"), QStringLiteral("120")}},
        {"pipelined",
         {QStringLiteral("pipelined"), QStringLiteral("20000"), QStringLiteral("250"), QStringLiteral("32")}},
    };
    int exitCode = 0;
    for (Phase& phase : phases) {
        if (!runClient(clientPath, *info, cores, program.processId(), phase)) {
            std::fprintf(stderr, "the client failed (%s)\n", phase.name);
            exitCode = 2;
            // Leaves only the loop, so the program is still shut down below before the error code
            // is returned.
            break;
        }
    }
    program.terminate();
    if (!program.waitForFinished(10'000)) {
        program.kill();
        program.waitForFinished();
    }
    if (exitCode != 0)
        return exitCode;

    std::printf(
        "bridge of the running program, 10,000 entries, getEntriesForDomain from a separate process "
        "(program and client on cores %s)\n",
        argc > 2 ? argv[2] : "any");
    for (const Phase& phase : phases)
        std::printf("  %-22s %s program_cpu=%.0f%% program_waiting_for_a_core=%.0f%%\n", phase.name,
                    phase.clientLine.constData(), phase.programCpuPercent, phase.programWaitPercent);
    // Relies on the order of the phases array: index 0 is the latency run, index 1 the pipelined
    // one.
    const double p99 = figure(phases[0].clientLine, "p99_ms");
    const double rate = figure(phases[1].clientLine, "req_per_s");
    // The lower bound matters because figure() returns -1 for an absent key, which would otherwise
    // pass as below 1 ms. The rate needs no such check, as -1 fails its limit by itself.
    const bool p99Met = p99 >= 0 && p99 < 1.0;
    const bool rateMet = rate >= 10'000;
    std::printf("%-34s %10s %10s\n", "figure", "measured", "limit");
    std::printf("%-34s %10.3f %10s %s\n", "p99 one at a time (ms)", p99, "< 1", p99Met ? "met" : "MISSED");
    std::printf("%-34s %10.0f %10s %s\n", "pipelined (requests/s)", rate, ">= 10000", rateMet ? "met" : "MISSED");
    std::fflush(stdout);
    return p99Met && rateMet ? 0 : 1;
}

}  // namespace lockmere::bench

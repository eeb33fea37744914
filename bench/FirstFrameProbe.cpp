/*
 * Compares the cold start of the program with that of an optional peer and checks the medians
 * against limits. Homes, vault and database are prepared once and reused by every run;
 * timeFirstFrame does each start, and a FrameSeries per program gathers the times and counts
 * failures. The exit code is 0 when the limits are met, 1 when one is missed and 2 when arguments
 * are lacking or the preparation fails.
 */
#include "bench/FirstFrameProbe.h"

#include "bench/FirstFrameTiming.h"
#include "bench/ProgramHome.h"
#include "tests/integration/import/KdbxTestWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lockmere::bench {

namespace {

// Gives "NAME=value" strings, the form in which execve takes its environment.
std::vector<std::string> environmentOf(const QProcessEnvironment& env) {
    std::vector<std::string> result;
    for (const QString& var : env.toStringList())
        result.push_back(var.toStdString());
    return result;
}

// Works on its own copy, since sorting would reorder the caller's series. For an even count it
// takes the upper middle value, so {1, 2, 3, 4} gives 3; an empty series gives -1.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The three vectors grow together, one element per painted run. The gap is kept per run because
// its median is not the difference of the other medians: runs of 100/150, 110/300 and 200/210 ms
// have a median gap of 50, while the medians 110 and 210 lie 100 apart.
struct FrameSeries {
    std::vector<double> mapped;
    std::vector<double> painted;
    std::vector<double> mappedToPainted;
    int failed = 0;

    void add(const char* name, int run, const FirstFrameTimes& times) {
        std::printf("  run %d %-9s mapped %8.1f ms, painted %8.1f ms", run, name, times.mappedMs, times.paintedMs);
        if (times.exitCode >= 0)
            std::printf("  (ended with %d before painting)", times.exitCode);
        else if (times.paintedMs < 0)
            std::printf("  (%s within 30 s)", times.mappedMs < 0 ? "no window" : "no frame");
        std::printf("\n");
        // A run without a frame only raises the failure count; its mapped time is dropped too, so
        // the medians cover the same runs.
        if (times.paintedMs < 0) {
            ++failed;
            return;
        }
        mapped.push_back(times.mappedMs);
        painted.push_back(times.paintedMs);
        mappedToPainted.push_back(times.paintedMs - times.mappedMs);
    }
};

}  // namespace

int runFirstFrameProbe(int argc, char** argv) {
    if (argc < 6)
        return 2;
    const std::string framebuffer = argv[2];
    const int runs = std::atoi(argv[3]);
    std::vector<int> cores;
    for (const QString& core : QString::fromLatin1(argv[4]).split(QLatin1Char(','), Qt::SkipEmptyParts))
        cores.push_back(core.toInt());
    const std::string lockmere = argv[5];
    const std::string peer = argc > 6 ? argv[6] : "";
    // With a count of 1 Qt sees just the program name and none of the probe's arguments. The
    // variable has to outlive the application object, which keeps a reference to it.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    // Both open on their unlock screens: Lockmere with a vault in its folder, the peer with a
    // database named on its command line.
    ProgramHome lockmereHome;
    ProgramHome peerHome;
    if (!lockmereHome.isValid() || !peerHome.isValid())
        return 2;
    lockmereHome.writeVault(100, QStringLiteral("correct horse battery staple"));
    const QString database = peerHome.path() + QStringLiteral("/Passwords.kdbx");
    {
        // The inner block closes the file, which writes out its buffer before the peer opens it.
        QFile file(database);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write(test::writeKdbx(test::sampleDatabase(), QStringLiteral("correct horse battery staple")).bytes);
    }
    // The xcb platform puts the windows on the X display that the timing watches.
    const std::vector<std::string> lockmereEnv = environmentOf(lockmereHome.environment(QStringLiteral("xcb")));
    const std::vector<std::string> peerEnv = environmentOf(peerHome.environment(QStringLiteral("xcb")));

    FrameSeries ours;
    FrameSeries theirs;
    for (int run = 0; run < runs; ++run) {
        // In turn, each first every other run: neither always finds the other's files cached.
        const auto timeOurs = [&] {
            ours.add("Lockmere", run, timeFirstFrame({lockmere}, lockmereEnv, cores, framebuffer));
        };
        const auto timeTheirs = [&] {
            if (!peer.empty())
                theirs.add("peer", run, timeFirstFrame({peer, database.toStdString()}, peerEnv, cores, framebuffer));
        };
        if (run % 2 == 0) {
            timeOurs();
            timeTheirs();
        } else {
            timeTheirs();
            timeOurs();
        }
    }

    std::printf("cold start under Xvfb, pinned to cores %s, medians of %d runs (ms from the start)\n", argv[4], runs);
    std::printf("%-12s %9s %9s %16s %7s\n", "program", "mapped", "painted", "mapped->painted", "failed");
    std::printf("%-12s %9.1f %9.1f %16.1f %7d\n", "Lockmere", medianOf(ours.mapped), medianOf(ours.painted),
                medianOf(ours.mappedToPainted), ours.failed);
    // If every run failed, the median is -1 and would pass the 100 ms limit, so at least one run
    // must have painted. Zero runs count as missed for the same reason.
    bool met = ours.failed < runs && medianOf(ours.mappedToPainted) <= 100;
    std::printf("limit: first frame within 100 ms of the mapping: %s\n", met ? "met" : "MISSED");
    if (!peer.empty()) {
        std::printf("%-12s %9.1f %9.1f %16.1f %7d\n", "peer", medianOf(theirs.mapped), medianOf(theirs.painted),
                    medianOf(theirs.mappedToPainted), theirs.failed);
        const double mappedRatio = medianOf(ours.mapped) / medianOf(theirs.mapped);
        const double paintedRatio = medianOf(ours.painted) / medianOf(theirs.painted);
        // Medians of 300 ms against 600 ms give 0.50 and pass. Without a painted peer run the
        // ratio would be taken against -1, hence the check on failures.
        const bool ratioMet = theirs.failed < runs && paintedRatio <= 0.6;
        std::printf("Lockmere / peer: mapped %.2f, first painted frame %.2f (limit 0.60): %s\n", mappedRatio,
                    paintedRatio, ratioMet ? "met" : "MISSED");
        met = met && ratioMet;
    }
    std::fflush(stdout);
    return met ? 0 : 1;
}

}  // namespace lockmere::bench

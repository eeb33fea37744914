// Resident memory of the program, idle after unlocking a generated vault, against the 80 MB
// goal. Each run is a fresh child process (`--memory-probe`), so no run inherits another's heap.

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

constexpr double kGoalMb = 80;

// Arguments: entries, entries with one-time codes, OTP tab shown (0/1).
void BM_ResidentMemoryIdleAfterUnlock(benchmark::State& state) {
    double rssMb = 0;
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-probe"), QString::number(state.range(0)), QString::number(state.range(1)),
                     QString::number(state.range(2))});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
            state.SkipWithError("probe failed");
            return;
        }
        const QByteArray out = probe.readAllStandardOutput();
        const qsizetype at = out.indexOf("rss_kib=");
        if (at < 0) {
            state.SkipWithError("probe printed no figure");
            return;
        }
        rssMb = out.mid(at + 8).trimmed().toDouble() / 1024.0;
    }
    state.counters["rss_MB"] = rssMb;
    state.counters["goal_MB"] = kGoalMb;
}
BENCHMARK(BM_ResidentMemoryIdleAfterUnlock)
    ->ArgNames({"entries", "with_codes", "otp_shown"})
    ->Args({10000, 0, 0})
    ->Args({3000, 3000, 0})
    ->Args({3000, 3000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

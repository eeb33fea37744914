// Resident memory of the program, idle after unlocking a generated vault, against the 80 MB
// goal, and the CPU it uses while left alone for five seconds afterwards (goal: about nothing,
// also with thousands of one-time codes on a tab not shown). Each run is a fresh child process
// (`--memory-probe`), so no run inherits another's heap.

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

constexpr double kGoalMb = 80;

// Arguments: entries, entries with one-time codes, OTP tab shown (0/1).
void BM_ResidentMemoryIdleAfterUnlock(benchmark::State& state) {
    double rssMb = 0;
    double idleCpuPct = 0;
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
        rssMb = out.mid(at + 8, out.indexOf('\n', at) - at - 8).trimmed().toDouble() / 1024.0;
        const qsizetype cpuAt = out.indexOf("idle_cpu_pct=");
        if (cpuAt >= 0)
            idleCpuPct = out.mid(cpuAt + 13).trimmed().toDouble();
    }
    state.counters["rss_MB"] = rssMb;
    state.counters["goal_MB"] = kGoalMb;
    state.counters["idle_cpu_pct"] = idleCpuPct;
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

// Hostile import files (a KDBX that inflates to 200 MB, one with 5 million strings, one entry
// with 3.4 million fields, 600,000 CSV rows in 4.8 MB, a 50 MB CSV): the time until the import
// refuses each and the peak memory of reading it, against the goal of a few seconds and 300 MB.
// Each file is read in a fresh child process (`--import-probe`), so that its peak is its own.

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const kHostileImports[] = {"kdbx-inflating", "kdbx-strings", "kdbx-fields", "csv-rows", "csv-50mb"};

double probeFigure(const QByteArray& out, const char* key) {
    const qsizetype at = out.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype start = at + qsizetype(std::strlen(key));
    return out.mid(start, out.indexOf(' ', start) - start).toDouble();
}

void BM_HostileImportRefused(benchmark::State& state) {
    const char* name = kHostileImports[state.range(0)];
    state.SetLabel(name);
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-probe"), QLatin1String(name)});
        if (!probe.waitForFinished(600000) || probe.exitCode() != 0) {
            state.SkipWithError("probe failed");
            return;
        }
        const QByteArray out = probe.readAllStandardOutput();
        state.counters["refused_ms"] = probeFigure(out, "ms=");
        state.counters["peak_MB"] = probeFigure(out, "peak_kib=") / 1024.0;
        state.counters["file_KB"] = probeFigure(out, "file_kib=");
        state.counters["goal_MB"] = 300;
        std::fprintf(stderr, "%s: %s", name, out.constData());
    }
}
BENCHMARK(BM_HostileImportRefused)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

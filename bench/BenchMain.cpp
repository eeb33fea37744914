/*
 * Runs either one probe or the registered benchmarks, chosen by the first argument. A known switch
 * hands the whole command line to its probe, whose result becomes the exit code. Otherwise Google
 * Benchmark takes over.
 */
#include "bench/BridgeProgramProbe.h"
#include "bench/FirstFrameProbe.h"
#include "bench/IdleCpuProbe.h"
#include "bench/ImportProbe.h"
#include "bench/MemoryProbe.h"
#include "bench/ProgramMemoryProbe.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstring>

// Benchmarks that await coroutines need an application object for the event loop.
int main(int argc, char** argv) {
    // The switches count only in first place. They are tested before the QCoreApplication below
    // exists; Qt allows one application object at a time, so a probe can create its own.
    if (argc > 1 && std::strcmp(argv[1], "--memory-probe") == 0)
        return lockmere::bench::runMemoryProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--import-probe") == 0)
        return lockmere::bench::runImportProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bridge-program-probe") == 0)
        return lockmere::bench::runBridgeProgramProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--kdbx-write") == 0)
        return lockmere::bench::runKdbxWrite(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--kdbx-read") == 0)
        return lockmere::bench::runKdbxRead(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--idle-cpu-probe") == 0)
        return lockmere::bench::runIdleCpuProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--program-memory") == 0)
        return lockmere::bench::runProgramMemoryProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--first-frame-probe") == 0)
        return lockmere::bench::runFirstFrameProbe(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is a mistake and
    // ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

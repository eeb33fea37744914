/*
 * Measures how much processor time the unlock screen of a locked vault costs while nobody touches
 * it. A throwaway vault of ten entries is written to a temporary folder and loaded through the
 * registry and the service, but not unlocked. Its screen then goes through shown, minimised and
 * hidden on the offscreen platform. In each state idleCpuPercent runs the event loop undisturbed
 * and turns the process's CPU time into a share of one core, and the comparison with the limits
 * decides the exit code.
 */
#include "bench/IdleCpuProbe.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/ui/theme/AppTheme.h"
#include "bench/BenchVaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace lockmere::bench {

namespace {

struct State {
    const char* name;
    double limitPercent;
    double measuredPercent = 0;
};

}  // namespace

namespace {

// CPU time of the whole process (all threads) in nanoseconds.
long long processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

// Share of one core the process uses while the event loop runs untouched for `ms`.
double idleCpuPercent(int ms) {
    QEventLoop loop;
    QElapsedTimer wall;
    const long long before = processCpuNs();
    wall.start();
    // The timer can fire only once exec() runs the loop, so the quit cannot get lost, however
    // small `ms` is.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double usedNs = static_cast<double>(processCpuNs() - before);
    // Divides by the time that really passed, not by `ms`, because the timer may fire late. 25 ms
    // of CPU time over 5 s gives 100 * 25e6 / 5e9 = 0.5. Threads running in parallel add up, so
    // the result can exceed 100.
    return 100.0 * usedNs / static_cast<double>(wall.nsecsElapsed());
}

int runIdleCpuProbe(int argc, char** argv) {
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    // atoi turns text that is no number into 0, so that is refused here too. Code 2 keeps bad
    // arguments apart from a missed limit, which gives 1.
    if (seconds <= 0)
        return 2;
    // Has to be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees just the program name, not the probe's arguments. QApplication keeps a reference to
    // this variable, so it must outlive `app`.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    applyAppTheme(buildDarkTheme());

    QTemporaryDir dir;
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    Environment::current().protectedStore = std::make_shared<MemoryProtectedStore>();
    Environment::current().vaultFolder = dir.path() + QStringLiteral("/Lockmere");
    {
        const KdfParams kdf = KdfParams::defaults();
        const SecureBytes masterKey = deriveKeyNow(QStringLiteral("correct horse battery staple"), kdf);
        writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(vaultWith(10, 0).encode(), randomBytes32(),
                                                                     masterKey, kdf, QStringLiteral("probe"), 0));
    }
    QCoro::waitFor(VaultRegistry::load());
    VaultService service;
    QCoro::waitFor(service.initialize());

    BiometricKeyService biometric;
    int exitCode = 0;
    {
        // Lives in an inner block so that the window and its unlock screen are gone before the
        // service and the key service they point to.
        QWidget window;
        window.resize(480, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* access = new VaultServiceAccess(&service, &window);
        layout->addWidget(new UnlockScreen(access, &biometric));
        window.show();
        // The first paints and what the screen prepares once it is shown.
        idleCpuPercent(1000);

        State states[] = {{"unlock screen shown", 0.5}, {"window minimised", 0.0}, {"window hidden", 0.0}};
        states[0].measuredPercent = idleCpuPercent(seconds * 1000);
        window.showMinimized();
        // The window system takes the activation from a minimised window, which stops the
        // password field's cursor from blinking; the offscreen platform leaves it active.
        QApplication::setActiveWindow(nullptr);
        // The result is dropped: this run absorbs the work of changing state, which would
        // otherwise count as idle time.
        idleCpuPercent(200);
        states[1].measuredPercent = idleCpuPercent(seconds * 1000);
        // Leaves the minimised state first, so that the third figure is for a window that is
        // hidden and nothing else.
        window.showNormal();
        window.hide();
        idleCpuPercent(200);
        states[2].measuredPercent = idleCpuPercent(seconds * 1000);

        std::printf("idle CPU of the locked window over %d s per state (share of one core)\n", seconds);
        std::printf("%-22s %10s %10s\n", "state", "measured", "limit");
        for (const State& state : states) {
            // "0" allows what a stopped timer leaves: nothing measurable over the period.
            const double allowed = state.limitPercent > 0 ? state.limitPercent : 0.05;
            // For a limit of 0, a measured 0.03 passes and 0.06 is missed, while the table still
            // prints the limit as 0.00.
            const bool met = state.measuredPercent <= allowed;
            std::printf("%-22s %9.3f%% %9.2f%% %s\n", state.name, state.measuredPercent, state.limitPercent,
                        met ? "met" : "MISSED");
            if (!met)
                exitCode = 1;
        }
        std::fflush(stdout);
    }
    service.lockAll();
    // Cleared while `dir` still exists; the temporary folder is removed on return.
    Environment::current().vaultFolder = QString();
    return exitCode;
}

}  // namespace lockmere::bench

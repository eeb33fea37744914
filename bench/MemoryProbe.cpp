/*
 * Measures the resident memory and the idle CPU use of the program's main views over an unlocked
 * vault of a chosen size. The vault is generated in a temporary folder, loaded and unlocked
 * through the service, and then the entry list and the one-time-code tab are built on it. Both
 * figures are taken after the event loop has settled, and go to standard output as key=value lines
 * for the benchmark that started this process.
 */
#include "bench/MemoryProbe.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/entries/otp/OtpTab.h"
#include "app/entries/otp/VaultServiceCurrentVault.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/ui/theme/AppTheme.h"
#include "bench/BenchVaults.h"
#include "bench/IdleCpuProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcorotask.h>

#include <cstdio>
#include <cstdlib>

namespace lockmere::bench {

namespace {

// The figure is in KiB, as the kernel prints it, or -1 when it cannot be read.
qint64 residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Lets timers, deferred deletes and painting run for a while, as an idle window would.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves deferred deletes waiting while no event loop runs around it.
        // Without this line, objects given to deleteLater() would still count in the memory
        // figure.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Gives up the processor between rounds instead of spinning until the time is over.
        QThread::msleep(5);
    }
}

}  // namespace

int runMemoryProbe(int argc, char** argv) {
    if (argc < 5)
        return 2;
    const int entries = std::atoi(argv[2]);
    const int withCodes = std::atoi(argv[3]);
    const bool showOtp = std::atoi(argv[4]) != 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    applyAppTheme(buildDarkTheme());

    QTemporaryDir dir;
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    Environment::current().vaultFolder = dir.path() + QStringLiteral("/Lockmere");
    const QString password = QStringLiteral("correct horse battery staple");
    {
        // The block ends the life of the keys and the generated vault before anything is measured.
        const KdfParams kdf = KdfParams::defaults();
        const SecureBytes masterKey = deriveKeyNow(password, kdf);
        const SecureBytes vaultKey = randomBytes32();
        writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(vaultWith(entries, withCodes).encode(), vaultKey,
                                                                     masterKey, kdf, QStringLiteral("probe"), 0));
    }
    QCoro::waitFor(VaultRegistry::load());

    VaultService service;
    QCoro::waitFor(service.initialize());
    QCoro::waitFor(service.unlockWithPassword(password));

    VaultListTab list(new VaultServiceListSource(&service));
    list.resize(480, 800);
    list.show();
    // The tab is built even when it stays hidden, so its memory counts in both cases; the flag
    // decides just whether it is shown.
    OtpTab* otp = createOtpTab(&service);
    otp->resize(480, 800);
    if (showOtp)
        otp->show();
    settle(1500);
    const long long rss = residentKib();
    const double idleCpu = idleCpuPercent(5000);
    // The benchmark reads the first value up to the line break and takes everything after
    // "idle_cpu_pct=" as the second, so that line has to stay last.
    std::printf("rss_kib=%lld\nidle_cpu_pct=%.3f\n", rss, idleCpu);
    std::fflush(stdout);
    // The tab was built on the service, so it goes before the vault is locked. `list` is destroyed
    // on return, still ahead of the service, which was declared earlier.
    delete otp;
    service.lockAll();
    Environment::current().vaultFolder = QString();
    return 0;
}

}  // namespace lockmere::bench

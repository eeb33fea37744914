#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/model/VaultData.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "bench/BenchVaults.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <qcorotask.h>

using namespace lockmere;

namespace {

const QString kVaultPassword = QStringLiteral("correct horse battery staple");

// The fastest repetition: on a shared machine the least disturbed run is the best estimate.
double minimumOfRuns(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

VaultData vaultWith(int count) { return bench::vaultWith(count, 0); }

// A vault folder in a temporary directory holding one registered vault "default".
struct OneVaultFolder {
    explicit OneVaultFolder(const VaultData& data, const KdfParams& kdf) {
        Environment::current().preferences = std::make_shared<MemoryPreferences>();
        Environment::current().vaultFolder = dir.path() + QStringLiteral("/Lockmere");
        const SecureBytes masterKey = deriveKeyNow(kVaultPassword, kdf);
        const SecureBytes vaultKey = randomBytes32();
        writeVaultFile(defaultVaultFilePath(),
                       buildWrappedVaultFile(data.encode(), vaultKey, masterKey, kdf, QStringLiteral("bench"), 0));
        QCoro::waitFor(VaultRegistry::load());  // adopts default.lockmere as the one record
    }
    ~OneVaultFolder() { Environment::current().vaultFolder = QString(); }
    QTemporaryDir dir;
};

// The bare Argon2id call with the default parameters: the floor of any unlock.
void BM_BareArgon2idDefaultParameters(benchmark::State& state) {
    const KdfParams kdf = KdfParams::defaults();
    const QByteArray salt = QByteArray::fromBase64(kdf.salt.toLatin1());
    const SecureBytes password = utf8Bytes(kVaultPassword);
    for (auto _ : state) {
        SecureBytes key =
            argon2idRaw(password, salt, static_cast<std::uint32_t>(kdf.memory),
                        static_cast<std::uint32_t>(kdf.iterations), static_cast<std::uint32_t>(kdf.parallelism));
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_BareArgon2idDefaultParameters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// `deriveKey` as the unlock calls it: the same Argon2id call on a worker thread with its own
// wiped stack, awaited on the event loop. The difference to the bare call is the cost of keeping
// the key off the UI thread and out of reused stacks.
void BM_DeriveKeyOnWorkerDefaultParameters(benchmark::State& state) {
    const KdfParams kdf = KdfParams::defaults();
    for (auto _ : state) {
        auto derived = deriveKey(kVaultPassword, kdf);
        SecureBytes key = QCoro::waitFor(derived);
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_DeriveKeyOnWorkerDefaultParameters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// `unlockWithPassword` of one vault (100 entries) with the default parameters: read, derive on a
// worker, unwrap, decrypt, parse, state change. The lock after each unlock is not timed.
void BM_UnlockOneVaultDefaultParameters(benchmark::State& state) {
    OneVaultFolder folder(vaultWith(100), KdfParams::defaults());
    VaultService service;
    QCoro::waitFor(service.initialize());
    for (auto _ : state) {
        QCoro::waitFor(service.unlockWithPassword(kVaultPassword));
        state.PauseTiming();
        service.lockAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnlockOneVaultDefaultParameters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// `unlockWithPassword` of a 10,000-entry vault with the default parameters, to hold against the
// bare Argon2id call above (the goal: at most 1.25 times it).
void BM_UnlockTenThousandEntryVaultDefaultParameters(benchmark::State& state) {
    OneVaultFolder folder(vaultWith(10000), KdfParams::defaults());
    VaultService service;
    QCoro::waitFor(service.initialize());
    for (auto _ : state) {
        QCoro::waitFor(service.unlockWithPassword(kVaultPassword));
        state.PauseTiming();
        service.lockAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnlockTenThousandEntryVaultDefaultParameters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// The same unlock held against the bare Argon2id call (the library's one-call form), all timed in
// turn in every iteration so that all see the same machine. The ratio of the fastest of each is the figure
// (the goal: at most 1.10).
void BM_UnlockTenThousandEntryVaultAgainstBareArgon2id(benchmark::State& state) {
    const KdfParams kdf = KdfParams::defaults();
    OneVaultFolder folder(vaultWith(10000), kdf);
    VaultService service;
    QCoro::waitFor(service.initialize());
    const QByteArray salt = QByteArray::fromBase64(kdf.salt.toLatin1());
    const SecureBytes password = utf8Bytes(kVaultPassword);
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double bestUnlockMs = 1e9;
    double bestArgon2Ms = 1e9;
    double bestOwnArgon2Ms = 1e9;
    for (auto _ : state) {
        // The library's own one-call form, as any program would call it.
        Clock::time_point start = Clock::now();
        SecureBytes key(32);
        const int rc =
            argon2id_hash_raw(static_cast<std::uint32_t>(kdf.iterations), static_cast<std::uint32_t>(kdf.memory),
                              static_cast<std::uint32_t>(kdf.parallelism), password.data(), password.size(),
                              salt.constData(), static_cast<std::size_t>(salt.size()), key.data(), key.size());
        benchmark::DoNotOptimize(key.data());
        if (rc != ARGON2_OK)
            state.SkipWithError("argon2id_hash_raw failed");
        bestArgon2Ms = std::min(bestArgon2Ms, msSince(start));
        // The same derivation as the unlock makes it (its memory in huge pages).
        start = Clock::now();
        SecureBytes ownKey =
            argon2idRaw(password, salt, static_cast<std::uint32_t>(kdf.memory),
                        static_cast<std::uint32_t>(kdf.iterations), static_cast<std::uint32_t>(kdf.parallelism));
        benchmark::DoNotOptimize(ownKey.data());
        bestOwnArgon2Ms = std::min(bestOwnArgon2Ms, msSince(start));
        start = Clock::now();
        QCoro::waitFor(service.unlockWithPassword(kVaultPassword));
        bestUnlockMs = std::min(bestUnlockMs, msSince(start));
        state.PauseTiming();
        service.lockAll();
        state.ResumeTiming();
    }
    state.counters["unlock_ms"] = bestUnlockMs;
    state.counters["argon2id_ms"] = bestArgon2Ms;
    state.counters["own_argon2id_ms"] = bestOwnArgon2Ms;
    state.counters["ratio"] = bestUnlockMs / bestArgon2Ms;
    // Against the unlock's own derivation: the work besides Argon2id alone.
    state.counters["ratio_own"] = bestUnlockMs / bestOwnArgon2Ms;
    state.counters["limit"] = 1.10;
}
BENCHMARK(BM_UnlockTenThousandEntryVaultAgainstBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// What an unlock of the same vault does besides the key derivation: read and parse the file,
// unwrap, decrypt, read the payload into the model, state change (`openWithKey` with the
// derived key). Unlock minus this is the derivation; the 1.25 goal leaves this a quarter of it.
void BM_OpenTenThousandEntryVaultWithDerivedKey(benchmark::State& state) {
    const KdfParams kdf = KdfParams::defaults();  // a fresh salt each call
    OneVaultFolder folder(vaultWith(10000), kdf);
    const SecureBytes masterKey = deriveKeyNow(kVaultPassword, kdf);
    VaultService service;
    QCoro::waitFor(service.initialize());
    for (auto _ : state) {
        // It never suspends (nothing is awaited), so it has run when the call returns; waiting
        // on a finished task would never return.
        auto opened = service.openWithKey(masterKey, std::nullopt);
        benchmark::DoNotOptimize(&opened);
        state.PauseTiming();
        if (!service.data() || service.data()->entries.size() != 10000) {
            state.SkipWithError("not opened");
            return;
        }
        service.lockAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTenThousandEntryVaultWithDerivedKey)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// `save` of an unlocked 10,000-entry vault: encode, checksum, encrypt, crash-safe write with backup.
void BM_Save10000EntryVault(benchmark::State& state) {
    KdfParams kdf = KdfParams::defaults();
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    OneVaultFolder folder(vaultWith(10000), kdf);
    VaultService service;
    QCoro::waitFor(service.initialize());
    QCoro::waitFor(service.unlockWithPassword(kVaultPassword));
    for (auto _ : state)
        service.save();
    state.counters["file_bytes"] = static_cast<double>(service.currentVaultFileJson()->toUtf8().size());
    service.lockAll();
}
BENCHMARK(BM_Save10000EntryVault)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

// `switchVault` between two unlocked 1,000-entry vaults (the target held as a background
// session): park the current vault, take the target's session over. No key derivation.
void BM_SwitchBetweenUnlockedVaults(benchmark::State& state) {
    KdfParams kdf = KdfParams::defaults();
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    OneVaultFolder folder(vaultWith(1000), kdf);
    {
        const SecureBytes masterKey = deriveKeyNow(kVaultPassword, kdf);
        const SecureBytes vaultKey = randomBytes32();
        writeVaultFile(
            vaultFilePath(QStringLiteral("b")),
            buildWrappedVaultFile(vaultWith(1000).encode(), vaultKey, masterKey, kdf, QStringLiteral("bench"), 0));
        QList<VaultRecord> records = QCoro::waitFor(VaultRegistry::load());
        VaultRecord second = records.first();
        second.id = QStringLiteral("b");
        second.isDefault = false;
        records.append(second);
        QCoro::waitFor(VaultRegistry::save(records));
    }
    VaultService service;
    QCoro::waitFor(service.initialize());
    QCoro::waitFor(service.unlockWithPassword(kVaultPassword));
    QCoro::waitFor(service.waitForBackgroundUnlock());
    const QList<VaultRecord> records = service.records();
    int next = 1;
    for (auto _ : state) {
        QCoro::waitFor(service.switchVault(records.at(next)));
        next = 1 - next;
    }
    service.lockAll();
}
BENCHMARK(BM_SwitchBetweenUnlockedVaults)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimumOfRuns);

}  // namespace

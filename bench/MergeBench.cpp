// The merge of two 10,000-entry copies of one vault with 100 changes on each side (edits, some of
// the same entries, deletions and additions), side by side with what a sync run does to the
// downloaded copy before it can merge at all: decrypt and read it. The merge's target: 100 ms.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/model/SyncBase.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultMerge.h"
#include "app/core/model/VaultText.h"
#include "bench/BenchVaults.h"

#include <benchmark/benchmark.h>

using namespace lockmere;

namespace {

constexpr int kMergeEntries = 10000;

const VaultData& baseCopy() {
    static const VaultData data = bench::vaultWith(kMergeEntries, 0);
    return data;
}

// 100 changes: 80 edits from `firstEdit`, 10 deletions after them and 10 additions.
VaultData changed(int firstEdit, const QString& side) {
    VaultData data = baseCopy();
    for (int i = firstEdit; i < firstEdit + 80; ++i) {
        VaultEntry& entry = data.entries[i];
        entry.password = QStringLiteral("neu-") + side + QString::number(i);
        entry.modifiedAt += side == QLatin1String("L") ? 1000 : 2000;
    }
    data.entries.remove(firstEdit + 80, 10);
    for (int i = 0; i < 10; ++i)
        data.entries.append(VaultEntry::create({.title = QStringLiteral("Neu ") + side + QString::number(i)}));
    return data;
}

// The local side edits entries 0-79, the remote side 60-139: 20 entries changed on both.
const VaultData& localCopy() {
    static const VaultData data = changed(0, QStringLiteral("L"));
    return data;
}
const VaultData& remoteCopy() {
    static const VaultData data = changed(60, QStringLiteral("R"));
    return data;
}

void BM_Merge10000_100ChangesEachSide(benchmark::State& state) {
    const SyncBase base = SyncBase::of(baseCopy(), SyncMeta{});
    int conflicts = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        VaultMergeResult merged = mergeVaultData(&base.entries, localCopy(), remoteCopy(), true);
        conflicts = merged.conflicts;
        size = merged.data.entries.size();
        benchmark::DoNotOptimize(&merged);
    }
    state.counters["conflicts"] = conflicts;
    state.counters["entries"] = static_cast<double>(size);
}
BENCHMARK(BM_Merge10000_100ChangesEachSide)->Unit(benchmark::kMillisecond)->UseRealTime();

// The base state as a sync run takes it from the held vault (ids and times).
void BM_SyncState10000(benchmark::State& state) {
    for (auto _ : state) {
        SyncBase base = SyncBase::of(localCopy(), SyncMeta{});
        benchmark::DoNotOptimize(&base);
    }
}
BENCHMARK(BM_SyncState10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decrypting and reading the downloaded 10,000-entry copy.
void BM_DecryptCopy10000(benchmark::State& state) {
    const SecureBytes vaultKey = randomBytes32();
    const SecureBytes payload = encodePayloadUtf8(remoteCopy());
    const EncryptedBlob blob = encryptBytes(payload, vaultKey);
    for (auto _ : state) {
        const SecureBytes plaintext = decryptUtf8(blob.ciphertext, blob.iv, blob.tag, vaultKey);
        VaultData data = VaultData::decode(std::string_view(plaintext.chars(), plaintext.size()));
        benchmark::DoNotOptimize(&data);
    }
    state.counters["bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(BM_DecryptCopy10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

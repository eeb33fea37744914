// One sync run of a 10,000-entry vault against the loopback stand-in backend, over TLS with
// a pinned certificate: the upload (no remote copy) and the download (a newer remote copy).
// The limit it is measured against: 30 s per request attempt, after which a run fails.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/model/VaultData.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/network/CloudConfig.h"
#include "app/sync/SyncService.h"
#include "tools/cloud_standin/CloudBackend.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <qcorotask.h>

using namespace lockmere;

namespace {

constexpr int kEntries = 10000;

// Needs at least one value, since the iterator is dereferenced unchecked.
double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// `time` is stamped into the file and is what makes one copy older or newer than another. Two
// calls never give the same text, because the salt and the vault key are random.
QString largeVaultText(qint64 time) {
    VaultData data = VaultData::create();
    data.entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const QString n = QString::number(i);
        data.entries.append(VaultEntry::create({
            .title = QStringLiteral("Konto ") + n,
            .username = QStringLiteral("benutzer") + n + QStringLiteral("@example.org"),
            .password = QStringLiteral("Xk9!pQ2#vL7$mW4%") + n,
            .website = QStringLiteral("https://login.example") + n + QStringLiteral(".org/anmelden"),
            .notes = QStringLiteral("Notiz für Eintrag ") + n,
        }));
    }
    // Much cheaper than a real vault's derivation: one pass over 16384 KiB. The key is needed only
    // to build the file, outside the timed loops.
    KdfParams kdf;
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    kdf.salt = newSaltBase64();
    const SecureBytes masterKey = deriveKeyNow(QStringLiteral("bench"), kdf);
    return buildWrappedVaultFile(data.encode(), randomBytes32(), masterKey, kdf, QStringLiteral("bench"), time)
        .serialize();
}

// The stand-in backend with one signed-in account, and a sync service on it.
struct SyncRig {
    SyncRig() {
        Environment::current().preferences = std::make_shared<MemoryPreferences>();
        server.setRecording(false);
        if (!server.start())
            throw std::runtime_error("stand-in does not listen");
        CloudConfig config = CloudConfig::defaults();
        config.backendHost = QStringLiteral("127.0.0.1");
        // The port is known only after the server has started.
        config.backendPort = server.port();
        config.pinSetB = {config.pinSetB.value(0), identity.pin()};
        Environment::current().cloud = config;
        sync.setCloudClient(std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), &store));
        // Blocks until the account exists, so the first run already finds one.
        QCoro::waitFor(sync.registerCloudAccount(QStringLiteral("bench@example.org"), QStringLiteral("pw")));
    }
    // The next benchmark must not find settings that point to a server that has stopped.
    ~SyncRig() { Environment::current().cloud = std::nullopt; }

    SyncAction run(const QString& text) {
        // The lambda captures nothing and takes the text by value, so the coroutine's frame owns
        // all it needs across a suspension. The service is a reference, which holds because `run`
        // waits for the end.
        auto once = [](SyncService& service, QString fileText) -> QCoro::Task<SyncAction> {
            const SyncMeta meta = VaultFile::parse(fileText).sync;
            const SyncResult result =
                co_await service.syncWithProvider(fileText, meta, QStringLiteral("default"), std::nullopt);
            co_return result.action();
        };
        return QCoro::waitFor(once(sync, text));
    }

    // The order of the members matters: the server needs the certificate and the backend needs the
    // server. On destruction `sync` goes first, while the store its client points to still exists.
    standin::TestCertificate identity = standin::TestCertificate::make(QStringLiteral("bench"));
    standin::CloudStandIn server{identity};
    standin::CloudBackend backend{server};
    MemoryProtectedStore store;
    SyncService sync;
};

void BM_SyncRunUpload10kEntries(benchmark::State& state) {
    SyncRig rig;
    const QString text = largeVaultText(2000);
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed. Without it the second iteration would meet the copy the first one uploaded and
        // would no longer be a first upload.
        for (auto& files : rig.backend.state().vaults)
            files.clear();
        state.ResumeTiming();
        if (rig.run(text) != SyncAction::pushedLocal)
            state.SkipWithError("no upload");
    }
    // Size in UTF-8 bytes divided by a million, so decimal megabytes.
    state.counters["file_MB"] = text.toUtf8().size() / 1e6;
}
// Wall time is used because a run also waits for the network, which CPU time would leave out.
BENCHMARK(BM_SyncRunUpload10kEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);

void BM_SyncRunDownload10kEntries(benchmark::State& state) {
    SyncRig rig;
    const QString remote = largeVaultText(5000);
    rig.run(remote);  // the remote copy, newer than the local one below
    // The time 1000 is older than the remote 5000, so the service has to pull. `run` leaves this
    // text unchanged, so every iteration starts from the same old copy.
    const QString local = largeVaultText(1000);
    for (auto _ : state) {
        if (rig.run(local) != SyncAction::pulledRemote)
            state.SkipWithError("no download");
    }
    // The remote file is the one that travels here, so its size is reported.
    state.counters["file_MB"] = remote.toUtf8().size() / 1e6;
}
BENCHMARK(BM_SyncRunDownload10kEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum);

}  // namespace

/*
 * Measures how long the browser bridge takes to answer a domain lookup. The setup writes a vault
 * file into a temporary folder, unlocks it through VaultService, starts the bridge on it and reads
 * the access token from the bridge's info file. A WebSocket client then sends one request at a
 * time, and each round trip is recorded for the percentiles. The benchmark library may call the
 * function several times to find an iteration count, and the whole setup runs again each time.
 */
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/model/Json.h"
#include "app/core/model/VaultData.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/integration/bridge/BridgeInfoFile.h"
#include "app/integration/bridge/BridgeUnlockHandler.h"
#include "app/integration/bridge/BrowserBridge.h"
#include "app/integration/bridge/VaultServiceBridgeVault.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "bench/BenchVaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <qcorotask.h>

using namespace lockmere;

namespace {

// Both encrypts the vault file and unlocks it, so the two uses have to agree.
const QString kPassword = QStringLiteral("correct horse battery staple");

// Lets every connection in, as a successful unlock over it would.
class LetIn : public BridgeUnlockHandler {
public:
    QCoro::Task<void> loadLockoutState() override { co_return; }
    QCoro::Task<BridgeUnlockResult> unlock(Json) override {
        BridgeUnlockResult result;
        result.data["success"] = true;
        result.unlocked = true;
        co_return result;
    }
    QCoro::Task<BridgeUnlockResult> unlockBiometric() override { co_return BridgeUnlockResult{}; }
};

// Takes the values by copy because it sorts them. The index is p times the count, capped at the
// last element: of 200 values, 0.99 picks index 198. There must be at least one value, or size() -
// 1 wraps around.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// getEntriesForDomain over a loopback WebSocket against an unlocked 10,000-entry vault. The
// client runs on the same thread and event loop as the bridge, so all work of both ends is on
// one core and counted. Each request waits for its reply before the next is sent.
void BM_BridgeGetEntriesForDomain10000(benchmark::State& state) {
    QTemporaryDir dir;
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    // Set before the vault file is written, so that paths taken from the environment lead into the
    // temporary folder.
    Environment::current().vaultFolder = dir.path() + QStringLiteral("/Lockmere");
    KdfParams kdf = KdfParams::defaults();
    // Key derivation happens before the timed loop, so these settings change the length of the
    // setup, not the measured latencies.
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    {
        // The keys live only in this block; the service gets nothing but the password and works
        // from the file.
        const SecureBytes masterKey = deriveKeyNow(kPassword, kdf);
        const SecureBytes vaultKey = randomBytes32();
        writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(bench::loginsOnSites(10000).encode(), vaultKey,
                                                                     masterKey, kdf, QStringLiteral("bench"), 0));
        QCoro::waitFor(VaultRegistry::load());
    }
    VaultService service;
    QCoro::waitFor(service.initialize());
    QCoro::waitFor(service.unlockWithPassword(kPassword));

    BrowserBridge bridge;
    bridge.setUnlockHandler(std::make_shared<LetIn>());
    QCoro::waitFor(bridge.startWith(std::make_shared<VaultServiceBridgeVault>(service), true));
    // Read only after startWith has finished, for the token that the requests below must carry.
    QFile infoFile(bridgeInfoPath(vaultBaseDirectory()));
    infoFile.open(QIODevice::ReadOnly);
    const std::string token = json::parse(std::string_view(infoFile.readAll().toStdString()))["token"];

    // Every connection keeps to the bridge's message budget (a burst of 100, refilled at 20 a
    // second): the requests go over a fresh connection, opened outside the timing, before one
    // would be spent. Connections opened soon after the unlock are let in by it.
    constexpr int kRequestsPerConnection = 90;
    std::unique_ptr<QWebSocket> client;
    int replies = 0;
    int sentOnClient = 0;
    qsizetype lastReplySize = 0;
    const auto connectClient = [&] {
        if (client)
            client->close();
        client = std::make_unique<QWebSocket>();
        sentOnClient = 0;
        // The handler belongs to one socket, so every new client needs it connected again.
        QObject::connect(client.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
            ++replies;
            lastReplySize = text.size();
        });
        client->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(*bridge.port())));
        // The bridge answers from this same thread, so the wait has to run the event loop; a
        // blocking wait would keep the handshake from ever finishing.
        while (client->state() != QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto ask = [&](const QString& text) {
        // Noted before sending; any text message that arrives afterwards counts as the reply.
        const int before = replies;
        ++sentOnClient;
        client->sendTextMessage(text);
        while (replies == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    connectClient();
    // LetIn::unlock ignores its argument, so the password sent here does not matter.
    ask(QString::fromStdString(R"({"id":"u","action":"unlock","token":")" + token + R"(","params":{"password":"x"}})"));

    std::vector<QString> requests;
    // Every seventh of the 2000 sites that loginsOnSites(10000) creates: 0, 7, 14 up to 1995, 286
    // requests in all, so successive lookups ask for different domains.
    for (int site = 0; site < 2000; site += 7)
        requests.push_back(QString::fromStdString(R"({"id":"q","action":"getEntriesForDomain","token":")" + token +
                                                  R"(","params":{"domain":"www.example)" + std::to_string(site) +
                                                  R"(.org"}})"));
    std::vector<double> latenciesMs;
    std::size_t next = 0;
    for (auto _ : state) {
        // The unlock request counts too, so the first connection carries 89 lookups and later ones
        // 90.
        if (sentOnClient >= kRequestsPerConnection) {
            state.PauseTiming();
            connectClient();
            state.ResumeTiming();
        }
        // Timed separately because the library reports only an average, while the percentiles need
        // each single value.
        const auto start = std::chrono::steady_clock::now();
        ask(requests[next]);
        latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        next = (next + 1) % requests.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_ms"] = percentile(latenciesMs, 0.50);
    state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
    // Length of the last reply only, not an average.
    state.counters["reply_chars"] = static_cast<double>(lastReplySize);
    // The targets are fixed numbers shown next to the results; nothing here compares them.
    state.counters["target_req_per_s"] = 5000;
    state.counters["target_p99_ms"] = 5;
    client->close();
    service.lockAll();
    // The folder is deleted with `dir` on return, so the global setting must not keep pointing to
    // it.
    Environment::current().vaultFolder = QString();
}
// Real time, because waiting in the event loop uses no CPU time and would be missing from the
// rate.
BENCHMARK(BM_BridgeGetEntriesForDomain10000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

}  // namespace

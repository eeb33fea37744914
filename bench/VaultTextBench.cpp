// The vault's texts, 10,000 entries: the tree path the program used before (build the JSON
// tree, then write or read it) side by side with the direct path it uses now.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/model/Json.h"
#include "app/core/model/JsonWipe.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultText.h"
#include "bench/BenchVaults.h"

#include <benchmark/benchmark.h>

using namespace lockmere;

namespace {

const VaultData& vault10000() {
    static const VaultData data = bench::vaultWith(10000, 0);
    return data;
}

const std::string& payload10000() {
    static const std::string text = [] {
        const SecureBytes utf8 = encodePayloadUtf8(vault10000());
        return std::string(utf8.chars(), utf8.size());
    }();
    return text;
}

void BM_PayloadWrite10000_Tree(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = json::dump(vault10000().toJson());
        benchmark::DoNotOptimize(text.data());
        wipe(text);
    }
    state.counters["bytes"] = static_cast<double>(payload10000().size());
}
BENCHMARK(BM_PayloadWrite10000_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PayloadWrite10000_Direct(benchmark::State& state) {
    for (auto _ : state) {
        SecureBytes text = encodePayloadUtf8(vault10000());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PayloadWrite10000_Direct)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PayloadParse10000_LibraryTree(benchmark::State& state) {
    for (auto _ : state) {
        Json tree = Json::parse(payload10000());
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_PayloadParse10000_LibraryTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PayloadParse10000_OwnTree(benchmark::State& state) {
    for (auto _ : state) {
        Json tree = json::parse(std::string_view(payload10000()));
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_PayloadParse10000_OwnTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// Text to the vault model through the JSON tree (the way before the direct reader), then the
// way opening reads it now.
void BM_PayloadDecode10000_Tree(benchmark::State& state) {
    for (auto _ : state) {
        VaultData data = VaultData::fromJson(*json::WipedJson(json::parseObject(std::string_view(payload10000()))));
        benchmark::DoNotOptimize(&data);
    }
}
BENCHMARK(BM_PayloadDecode10000_Tree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PayloadDecode10000(benchmark::State& state) {
    for (auto _ : state) {
        VaultData data = VaultData::decode(std::string_view(payload10000()));
        benchmark::DoNotOptimize(&data);
    }
}
BENCHMARK(BM_PayloadDecode10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The encrypted file of the same vault: its envelope holds the payload as a ~4.5 MB base64 text.
const std::string& envelope10000() {
    static const std::string text = [] {
        VaultFile file;
        const EncryptedBlob blob = encryptBytes(encodePayloadUtf8(vault10000()), newVaultKey());
        file.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), blob.iv, blob.tag};
        file.data = blob.ciphertext.toLatin1();
        file.kdf = KdfParams::defaults();
        const QByteArray utf8 = vaultFileUtf8(file);
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }();
    return text;
}

// Opening: the envelope's text to the file record (the library's lexer took ~100 ms for the
// base64 text alone).
void BM_EnvelopeParse10000(benchmark::State& state) {
    for (auto _ : state) {
        VaultFile file = VaultFile::parse(std::string_view(envelope10000()));
        benchmark::DoNotOptimize(&file);
    }
    state.counters["bytes"] = static_cast<double>(envelope10000().size());
}
BENCHMARK(BM_EnvelopeParse10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CiphertextBase64Decode10000(benchmark::State& state) {
    const VaultFile file = VaultFile::parse(std::string_view(envelope10000()));
    for (auto _ : state) {
        QByteArray bytes = decodeBase64Strict(file.data, "ciphertext");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_CiphertextBase64Decode10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

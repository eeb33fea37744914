/*
 * Times the two costly parts of working with a vault: deriving a key from the password, and a full
 * round trip of a large vault through encoding, encryption, decryption and decoding. The sample
 * vault and its key are made once before the timed loop, so only the round trip counts.
 */
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/model/VaultData.h"

#include <benchmark/benchmark.h>

#include <qcorotask.h>

using namespace lockmere;

namespace {

// One unlock: Argon2id with the default parameters (65536 KiB, 3 passes, 4 lanes), off the
// calling thread as the vault service runs it.
void BM_DeriveKeyDefaultParameters(benchmark::State& state) {
    const KdfParams kdf = KdfParams::defaults();
    for (auto _ : state) {
        SecureBytes key = QCoro::waitFor(deriveKey(QStringLiteral("correct horse battery staple"), kdf));
        benchmark::DoNotOptimize(key.data());
    }
}
// The derivation runs off the calling thread, whose own CPU time would hardly show it, so wall
// time is what gets reported.
BENCHMARK(BM_DeriveKeyDefaultParameters)->Unit(benchmark::kMillisecond)->UseRealTime();

// The running number makes the entries differ: entry 5 gets "Konto 5" and a passwordChangedAt of
// 1700000000005.
VaultData bigVault(int count) {
    VaultData data = VaultData::create();
    data.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        data.entries.append(VaultEntry::create({
            .title = QStringLiteral("Konto ") + n,
            .username = QStringLiteral("benutzer") + n + QStringLiteral("@example.org"),
            .password = QStringLiteral("Xk9!pQ2#vL7$mW4%") + n,
            .website = QStringLiteral("https://login.example") + n + QStringLiteral(".org/anmelden"),
            .notes = QStringLiteral("Notiz für Eintrag ") + n,
            .category = QStringLiteral("Login"),
            .tags = {QStringLiteral("arbeit"), QStringLiteral("wichtig")},
            .passwordChangedAt = 1700000000000 + i,
        }));
    }
    return data;
}

// One save and one unlock of a 10,000-entry vault: encode + encrypt, decrypt + decode.
void BM_EncryptDecrypt10000Entries(benchmark::State& state) {
    const VaultData data = bigVault(10000);
    const SecureBytes key = newVaultKey();
    qint64 payloadBytes = 0;
    for (auto _ : state) {
        const QString text = data.encode();
        const EncryptedBlob blob = encryptString(text, key);
        const VaultData back = VaultData::decode(decryptString(blob, key));
        benchmark::DoNotOptimize(back.entries.size());
        // Counts UTF-8 bytes instead of QString's UTF-16 units; a letter such as "ü" is one unit
        // but two bytes.
        payloadBytes = text.toUtf8().size();
    }
    state.counters["payload_bytes"] = static_cast<double>(payloadBytes);
}
BENCHMARK(BM_EncryptDecrypt10000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

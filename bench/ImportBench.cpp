#include "app/integration/import/CsvEntryParser.h"

#include <benchmark/benchmark.h>

using namespace lockmere;

namespace {

// A Bitwarden export just under the 5 MB text limit: quoted notes with commas and line
// breaks, custom fields, TOTP URIs, every few rows a secure note that the filter skips.
QString bitwardenExport(qsizetype targetCharacters) {
    QString text = QStringLiteral(
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\r\n");
    for (int i = 0; text.size() < targetCharacters - 400; ++i) {
        const QString n = QString::number(i);
        text += QStringLiteral(
                    "Ordner %1,%2,%3,Konto %4,\"Notiz %4, mit Komma\r\nzweite Zeile \"\"zitiert\"\"\","
                    "\"PIN: %4\nKundennr: K-%4\",0,https://www.example%4.de/login,user%4@example.de,"
                    "pw-%4-X9!kQ2#zL,otpauth://totp/Konto%4?secret=JBSWY3DPEHPK3PXP&digits=6\r\n")
                    .arg(i % 12)
                    .arg(i % 7 == 0 ? 1 : 0)
                    .arg(i % 9 == 0 ? QStringLiteral("note") : QStringLiteral("login"))
                    .arg(n);
    }
    return text;
}

void BM_ParseBitwardenCsv5MB(benchmark::State& state) {
    const QString text = bitwardenExport(5'000'000);
    qsizetype entries = 0;
    for (auto _ : state) {
        const QList<VaultEntry> parsed = parseCsvEntries(text, CsvDialect::bitwarden);
        entries = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseBitwardenCsv5MB)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times the CSV import at three depths: parsing one export text into entries, reading and mapping
 * 100,000 rows as two separate steps, and running the whole pipeline into an unlocked vault on
 * disk. The input is generated before the timed loops, so building it does not show in the
 * figures. The end-to-end benchmark also points the process-wide environment at a temporary folder
 * and has to put the vault file back before each run, because the import changes it.
 */
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/CsvReader.h"
#include "app/integration/import/ImportPipeline.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "bench/BenchVaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcorotask.h>

using namespace lockmere;

namespace {

// A Bitwarden export just under the 5 MB text limit: quoted notes with commas and line
// breaks, custom fields, TOTP URIs, every few rows a secure note that the filter skips.
QString bitwardenExport(qsizetype targetCharacters) {
    QString text = QStringLiteral(
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\r\n");
    // Stops once fewer than about 400 characters are left. A row is shorter than that, so the last
    // one cannot push the text past the target.
    for (int i = 0; text.size() < targetCharacters - 400; ++i) {
        const QString n = QString::number(i);
        // arg() fills all places of the lowest marker left, so the calls must follow the order of
        // the numbers, and a single call serves each %4. Row 0 is a favourite and a note, row 7 a
        // favourite login, row 9 a plain note. The doubled quotes and the line breaks inside
        // quotes make the parser do more than split at commas.
        text += QStringLiteral(
                    "Ordner %1,%2,%3,Konto %4,\"Notiz %4, mit Komma\r\nzweite Zeile \"\"zitiert\"\"\","
                    "\"PIN: %4\nKundennr: K-%4\",0,https://www.example%4.de/login,user%4@example.de,"
                    "pw-%4-X9!kQ2#zL,otpauth://totp/Konto%4?secret=JBFHX9CSUMMI2IFV&digits=6\r\n")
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
        // Keeps the compiler from dropping a parse whose result is not otherwise needed.
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    // QString stores UTF-16, two bytes per character, so a text of nearly 5,000,000 characters
    // counts as nearly 10 MB per iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseBitwardenCsv5MB)->Unit(benchmark::kMillisecond);

// 100,000 rows in the password-database CSV layout (~19.5 MB). The import refuses texts over
// the 5 MB limit, so this measures the reading and mapping the limit guards, against the
// 2 s a 100,000-row import may take.
QString keePassExport(int rows) {
    QString text = QStringLiteral(
        "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
        "\"Last Modified\",\"Created\"\n");
    // Sets the room aside up front, 20,000,000 characters for 100,000 rows, so that appending does
    // not keep moving a growing text.
    text.reserve(rows * 200);
    for (int i = 0; i < rows; ++i) {
        const QString n = QString::number(i);
        // The note contains a line break inside quotes, so one record spans two lines of text.
        // Every fourth row, starting with row 0, carries a one-time-code URI; in the others that
        // cell is empty.
        text += QStringLiteral(
                    "\"Root/Gruppe %1\",\"Konto %2\",\"user%2@example.de\",\"pw-%2-X9!kQ2#zL\","
                    "\"https://www.example%2.de/login\",\"Notiz %2, mit Komma\nzweite Zeile\",\"%3\",\"0\","
                    "\"2026-01-02T10:00:00Z\",\"2025-05-06T08:30:00Z\"\n")
                    .arg(i % 40)
                    .arg(n)
                    .arg(i % 4 == 0 ? QStringLiteral("otpauth://totp/K?secret=JBFHX9CSUMMI2IFV") : QString());
    }
    return text;
}

void BM_ReadAndMapKeePassCsv100000Rows(benchmark::State& state) {
    const QString text = keePassExport(100'000);
    qsizetype entries = 0;
    for (auto _ : state) {
        // Read anew in each iteration, because the header row is taken out of the list below.
        QList<QStringList> rows = readCsvRows(text);
        QStringList header;
        // The header cells are trimmed and lowercased before mapping. They must be copied before
        // removeFirst(), which leaves just the data rows for the mapper.
        for (const QString& cell : rows.first())
            header.append(cell.trimmed().toLower());
        rows.removeFirst();
        const QList<VaultEntry> parsed = _mapKeePassCsv(header, rows);
        entries = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    // Printed beside the measured time for comparison; nothing here fails when it is exceeded.
    state.counters["limit_ms"] = 2000;
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ReadAndMapKeePassCsv100000Rows)->Unit(benchmark::kMillisecond);

// 100,000 short rows in the password-database CSV layout (2.2 MB), imported as the import
// screen does it: the pipeline reads and maps the file on a worker, adds the entries to an
// unlocked vault of 100 entries and saves it. Each run starts from that vault again.
void BM_ImportKeePassCsv100000RowsEndToEnd(benchmark::State& state) {
    QTemporaryDir dir;
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    Environment::current().vaultFolder = dir.path() + QStringLiteral("/Lockmere");
    const QString password = QStringLiteral("correct horse battery staple");
    // Low key-derivation costs keep the untimed unlock before each run short. The vault file is
    // built with these same parameters, so the password still leads to the key that opens it.
    KdfParams kdf = KdfParams::defaults();
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    const SecureBytes masterKey = deriveKeyNow(password, kdf);
    // Writes the vault once and keeps its bytes in memory, so each run can restore the same file
    // without encrypting it again.
    const QByteArray vaultBefore = [&] {
        writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(bench::vaultWith(100, 0).encode(), randomBytes32(),
                                                                     masterKey, kdf, QStringLiteral("bench"), 0));
        QFile file(defaultVaultFilePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    QCoro::waitFor(VaultRegistry::load());

    const QString csvPath = dir.path() + QStringLiteral("/export.csv");
    {
        QByteArray csv = "Group,Title,Username,Password,URL\n";
        for (int i = 0; i < 100'000; ++i) {
            const QByteArray n = QByteArray::number(i);
            csv += "R,K" + n + ",u" + n + ",p" + n + ",\n";
        }
        // The inner block closes the file, which flushes it, before the pipeline opens it by path.
        QFile file(csvPath);
        file.open(QIODevice::WriteOnly);
        file.write(csv);
        state.counters["file_mb"] = static_cast<double>(csv.size()) / 1e6;
    }

    qsizetype entriesAfter = 0;
    for (auto _ : state) {
        // Restoring the file, unlocking and setting up the pipeline stay outside the measured
        // time.
        state.PauseTiming();
        {
            // The previous run saved a much larger vault here, so the old content is truncated.
            // The block closes the file before the service reads it.
            QFile file(defaultVaultFilePath());
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(vaultBefore);
        }
        VaultService service;
        QCoro::waitFor(service.initialize());
        QCoro::waitFor(service.unlockWithPassword(password));
        // Declared after the service it refers to, and therefore destroyed before it.
        ImportPipeline pipeline(service);
        pipeline.chooseFormat(ImportFormat::keepass);
        pipeline.chooseFile(csvPath);
        state.ResumeTiming();

        QCoro::waitFor(pipeline._runImport());

        state.PauseTiming();
        // A run that imported fewer rows is reported as an error, so that a refused import does
        // not pass for a fast one. The temporary string lives until the call returns, which keeps
        // c_str() valid.
        if (pipeline.importedCount() != 100'000)
            state.SkipWithError(pipeline.message().value_or(QStringLiteral("nothing imported")).toStdString().c_str());
        // Has to be read before lockAll(). With all rows added to the 100 entries, the count is
        // 100,100.
        entriesAfter = service.data() ? service.data()->entries.size() : 0;
        service.lockAll();
        state.ResumeTiming();
    }
    state.counters["entries_after"] = static_cast<double>(entriesAfter);
    state.counters["limit_ms"] = 2000;
    Environment::current().vaultFolder = QString();
}
// Real time is used because much of the work happens on a worker, which the main thread's CPU time
// would leave out. The fixed count stops the library from repeating the costly untimed setup many
// more times.
BENCHMARK(BM_ImportKeePassCsv100000RowsEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

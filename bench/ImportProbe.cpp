/*
 * Runs the import readers on files made for the purpose and reports the result on the console. The
 * import probe builds a named oversized file, then measures time and peak memory while the
 * database reader or the CSV parser, chosen by the name's prefix, works on it. The write and read
 * modes form a pair: one turns XML into an encrypted database with chosen key-derivation costs,
 * the other opens such a database and counts its entries. The database reader is a coroutine, so
 * its callers run a local event loop until it has finished.
 */
#include "bench/ImportProbe.h"

#include "app/core/errors/Exceptions.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/ImportBudget.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/ImportLimitExceeded.h"
#include "app/integration/import/KdbxImport.h"
#include "tests/integration/import/KdbxTestWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lockmere::bench {

namespace {

const QString kProbePassword = QStringLiteral("kp");

// `field` must include the colon, because the text after the matched prefix is taken as the value:
// "VmRSS:   5120 kB" gives 5120. Returns -1 when the file cannot be opened or has no such line.
qint64 probeStatusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// From here on VmHWM counts only what follows (Linux 4.0 and later).
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool writeProbeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too, so that no probe measures a truncated file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the file; false for an unknown name.
bool buildProbeFile(const QString& name, const QString& path) {
    // These names also give false when the file cannot be written, not just when the name is
    // unknown.
    if (name == QLatin1String("kdbx-inflating"))
        return writeProbeFile(path, test::writeKdbxXml(test::hugeValueXml(200'000'000), kProbePassword).bytes);
    if (name == QLatin1String("kdbx-strings"))
        return writeProbeFile(path, test::writeKdbxXml(test::manyFieldsXml(5'000, 1'000), kProbePassword).bytes);
    if (name == QLatin1String("kdbx-fields"))
        return writeProbeFile(path, test::writeKdbxXml(test::manyFieldsXml(1, 3'400'000), kProbePassword).bytes);
    if (name == QLatin1String("csv-rows")) {
        QByteArray rows = "name,login_password\n";
        // Adds rows of four to six bytes up to 4,800,000 bytes, roughly 815,000 rows. The file
        // stays below the 5 MB named in the refusal text, so it is the number of rows that puts
        // the parser to the test.
        for (int i = 0; rows.size() < 4'800'000; ++i)
            rows += QByteArray::number(i % 1000) + ",p\n";
        return writeProbeFile(path, rows);
    }
    if (name == QLatin1String("csv-50mb")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("name,login_password\n");
        // Four bytes times 250,000 make a block of 1,000,000 bytes, written 50 times. The probe
        // thus never holds the 50 MB itself while building the file.
        const QByteArray block = QByteArray("T,p\n").repeated(250'000);
        for (int i = 0; i < 50; ++i)
            file.write(block);
        return true;
    }
    return false;
}

// What the import's worker does with the file; the refusal text, or a count of entries.
QString readProbeFile(const QString& name, const QString& path) {
    if (name.startsWith(QLatin1String("kdbx"))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable");
        QEventLoop loop;
        QString outcome;
        bool done = false;
        // The coroutine uses the lambda's captures after it resumes, so `reading` and the captured
        // locals must stay alive until it is done; the loop below sees to that. The bytes are
        // passed by value and so live in the coroutine's own frame.
        auto reading = [&](QByteArray bytes) -> QCoro::Task<void> {
            try {
                const QList<VaultEntry> entries = co_await _readKdbx(std::move(bytes), kProbePassword);
                outcome = QStringLiteral("%1 entries").arg(entries.size());
            } catch (const KdbxImportException& e) {
                // Caught inside the coroutine, so a refusal still reaches the lines that set
                // `done` and end the loop.
                outcome = e.message();
            }
            done = true;
            loop.quit();
        };
        QCoro::Task<void> task = reading(file.readAll());
        // The task may already have finished without suspending. Its quit() then came before
        // exec(), and entering the loop would wait forever.
        if (!done)
            loop.exec();
        return outcome;
    }
    // No text back is reported as the size refusal, before any parsing starts.
    const std::optional<QString> text = _readImportText(path, kMaxCsvCharacters);
    if (!text)
        return QStringLiteral("CSV-Datei zu gross (max. 5 MB).");
    ImportBudget budget;
    try {
        return QStringLiteral("%1 entries").arg(parseCsvEntries(*text, CsvDialect::bitwarden, &budget).size());
    } catch (const ImportLimitExceeded& e) {
        return e.message();
    } catch (const CsvImportException& e) {
        return e.message();
    }
}

}  // namespace

int runKdbxWrite(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Six arguments must follow the program name. Code 2 stands for missing arguments or
    // unreadable XML, 1 for a failed write.
    if (argc < 8)
        return 2;
    QFile xml(QString::fromLocal8Bit(argv[2]));
    if (!xml.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray text = xml.readAll();
    test::KdbxFixtureOptions options;
    options.kdf = test::KdbxFixtureOptions::Kdf::argon2d;
    // The argument is in MiB and the option in bytes: 64 becomes 67,108,864. strtoull makes the
    // multiplication 64-bit.
    options.argon2MemoryBytes = std::strtoull(argv[5], nullptr, 10) * 1024 * 1024;
    options.argon2Iterations = std::strtoull(argv[6], nullptr, 10);
    options.argon2Parallelism = static_cast<std::uint32_t>(std::strtoul(argv[7], nullptr, 10));
    // The writer takes a function that feeds a sink, not a finished text; here the whole XML goes
    // in with one call.
    const test::KdbxFixture file =
        test::writeKdbxXml([&](const test::XmlSink& sink) { sink(text); }, QString::fromLocal8Bit(argv[4]), options);
    return writeProbeFile(QString::fromLocal8Bit(argv[3]), file.bytes) ? 0 : 1;
}

int runKdbxRead(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QEventLoop loop;
    // Starts as failure, and a completed read sets it to 0. A refusal therefore needs just its
    // message, which goes to stderr and leaves stdout to the count.
    int exitCode = 1;
    bool done = false;
    auto reading = [&](QByteArray bytes) -> QCoro::Task<void> {
        try {
            const QList<VaultEntry> entries = co_await _readKdbx(std::move(bytes), QString::fromLocal8Bit(argv[3]));
            std::printf("%lld entries\n", static_cast<long long>(entries.size()));
            exitCode = 0;
        } catch (const KdbxImportException& e) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<void> task = reading(file.readAll());
    // As in readProbeFile, a task that is already done must not enter the loop, since nothing
    // would end it.
    if (!done)
        loop.exec();
    return exitCode;
}

int runImportProbe(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString name = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hostile"));
    if (!folder.isValid() || !buildProbeFile(name, path))
        return 2;
    // Must come after the file is built, or the peak would include the memory used for generating
    // it. The resident size taken next is the baseline: the peak minus it shows roughly what
    // reading added.
    resetPeakMemory();
    const qint64 before = probeStatusKib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const QString outcome = readProbeFile(name, path);
    const qint64 ms = timer.elapsed();
    std::printf("ms=%lld peak_kib=%lld before_kib=%lld file_kib=%lld outcome=%s\n", static_cast<long long>(ms),
                static_cast<long long>(probeStatusKib("VmHWM:")), static_cast<long long>(before),
                static_cast<long long>(QFile(path).size() / 1024), outcome.toUtf8().constData());
    // A refused file also ends with 0: the refusal is a result and stands in the printed outcome.
    return 0;
}

}  // namespace lockmere::bench

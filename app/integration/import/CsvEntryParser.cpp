#include "app/integration/import/CsvEntryParser.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/LargeBlocks.h"
#include "app/integration/import/CsvReader.h"
#include "app/integration/import/ImportLimitExceeded.h"
#include "app/integration/import/ImportLimits.h"

#include <QUrl>

#include <algorithm>

namespace lockmere {

CsvRowMap _rowToMap(const QStringList& header, const QStringList& row) {
    CsvRowMap map;
    const qsizetype count = std::min(header.size(), row.size());
    map.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        map.insert(header[i], row[i].trimmed());
    return map;
}

std::optional<QString> hostFromUrl(const std::optional<QString>& url) {
    if (!url || url->trimmed().isEmpty())
        return std::nullopt;
    const QUrl parsed(url->trimmed());
    if (!parsed.isValid())
        return std::nullopt;
    QString host = parsed.host();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

namespace {

QStringList normalizedHeader(const QStringList& cells) {
    QStringList header;
    header.reserve(cells.size());
    for (const QString& name : cells)
        header.append(name.toLower().trimmed());
    return header;
}

// KeePass 2's "KeePass CSV (1.x)" export escapes with backslashes; nothing else writes this
// header, and its cells hold no quote, backslash or line end, so either reading finds it.
bool hasKeePass1xHeader(const QString& text) {
    static const QStringList kHeader{QStringLiteral("account"), QStringLiteral("login name"),
                                     QStringLiteral("password"), QStringLiteral("web site"),
                                     QStringLiteral("comments")};
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    const QList<QStringList> first = readCsvRows(QStringView(text).left(end));
    return first.size() == 1 && normalizedHeader(first.first()) == kHeader;
}

}  // namespace

namespace {

using CsvMapper = QList<VaultEntry> (*)(const QStringList&, const QList<QStringList>&);

CsvMapper mapperOf(CsvDialect dialect) {
    switch (dialect) {
        case CsvDialect::bitwarden:
            return &_mapBitwarden;
        case CsvDialect::keepass:
            return &_mapKeePassCsv;
        case CsvDialect::onePassword:
            return &_mapOnePassword;
        case CsvDialect::googlePasswords:
            return &_mapGooglePasswords;
        case CsvDialect::lastPass:
            return &_mapLastPass;
        case CsvDialect::protonPass:
            return &_mapProtonPass;
    }
    return nullptr;
}

// Rows are mapped in batches of this many, so that only one batch of cells is held at a time.
constexpr qsizetype kRowBatch = 256;

}  // namespace

QList<VaultEntry> parseCsvEntries(const QString& text, CsvDialect dialect, ImportBudget* budget) {
    if (text.trimmed().isEmpty())
        throw CsvImportException(QStringLiteral("CSV-Datei ist leer."));
    if (text.size() > kMaxCsvCharacters)
        throw CsvImportException(QStringLiteral("CSV-Datei zu gross (max. 5 MB)."));
    const CsvEscapes escapes =
        dialect == CsvDialect::keepass && hasKeePass1xHeader(text) ? CsvEscapes::backslash : CsvEscapes::doubledQuotes;
    const CsvMapper mapper = mapperOf(dialect);
    if (!mapper)
        return {};
    std::optional<QStringList> header;
    qsizetype dataRows = 0;
    QList<QStringList> batch;
    QList<VaultEntry> entries;
    // Room for one entry per line, as far as an import may go: the list never moves its entries
    // while it grows (a rough count; only the pages used are ever touched).
    entries.reserve(std::min<qsizetype>(text.count(u'\n') + 1, kMaxImportEntries + 1));
    adviseLargeBlock(entries.data(), static_cast<std::size_t>(entries.capacity()) * sizeof(VaultEntry));
    const auto mapBatch = [&] {
        QList<VaultEntry> mapped = mapper(*header, batch);
        batch.clear();
        // Moved, not copied: a copy of each of up to 100,000 entries costs more than mapping it.
        for (VaultEntry& entry : mapped) {
            if (budget) {
                if (std::optional<QString> problem = budget->add(entry))
                    throw ImportLimitExceeded(*problem);
            }
            entries.append(std::move(entry));
        }
    };
    forEachCsvRow(text, escapes, [&](QStringList&& row) {
        if (!header) {
            header = normalizedHeader(row);
            return true;
        }
        ++dataRows;
        batch.append(std::move(row));
        if (batch.size() >= kRowBatch)
            mapBatch();
        return true;
    });
    if (dataRows < 1)
        throw CsvImportException(
            QStringLiteral("CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich)."));
    if (!batch.isEmpty())
        mapBatch();
    return entries;
}

}  // namespace lockmere

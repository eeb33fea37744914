#include "app/integration/import/CsvEntryParser.h"

#include "app/core/errors/Exceptions.h"
#include "app/integration/import/CsvReader.h"

#include <QUrl>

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

QList<VaultEntry> parseCsvEntries(const QString& text, CsvDialect dialect) {
    if (text.trimmed().isEmpty())
        throw CsvImportException(QStringLiteral("CSV-Datei ist leer."));
    if (text.size() > kMaxCsvCharacters)
        throw CsvImportException(QStringLiteral("CSV-Datei zu gross (max. 5 MB)."));
    const CsvEscapes escapes =
        dialect == CsvDialect::keepass && hasKeePass1xHeader(text) ? CsvEscapes::backslash : CsvEscapes::doubledQuotes;
    QList<QStringList> rows = readCsvRows(text, escapes);
    if (rows.size() < 2)
        throw CsvImportException(
            QStringLiteral("CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich)."));
    const QStringList header = normalizedHeader(rows.first());
    rows.removeFirst();
    switch (dialect) {
        case CsvDialect::bitwarden:
            return _mapBitwarden(header, rows);
        case CsvDialect::keepass:
            return _mapKeePassCsv(header, rows);
        case CsvDialect::onePassword:
            return _mapOnePassword(header, rows);
        case CsvDialect::googlePasswords:
            return _mapGooglePasswords(header, rows);
        case CsvDialect::lastPass:
            return _mapLastPass(header, rows);
        case CsvDialect::protonPass:
            return _mapProtonPass(header, rows);
    }
    return {};
}

}  // namespace lockmere

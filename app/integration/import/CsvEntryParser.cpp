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

QList<VaultEntry> parseCsvEntries(const QString& text, CsvDialect dialect) {
    if (text.trimmed().isEmpty())
        throw CsvImportException(QStringLiteral("CSV-Datei ist leer."));
    if (text.size() > kMaxCsvCharacters)
        throw CsvImportException(QStringLiteral("CSV-Datei zu gross (max. 5 MB)."));
    QList<QStringList> rows = readCsvRows(text);
    if (rows.size() < 2)
        throw CsvImportException(
            QStringLiteral("CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich)."));
    QStringList header;
    header.reserve(rows.first().size());
    for (const QString& name : rows.first())
        header.append(name.toLower().trimmed());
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

#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/integration/import/CsvDialect.h"
#include "app/integration/import/ImportBudget.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// Largest CSV text in characters (UTF-16 code units).
inline constexpr qsizetype kMaxCsvCharacters = 5'242'880;

// The cells of one data row by header name (trimmed values). Only columns that both the header
// and the row have are present; of two columns with one name the later wins.
using CsvRowMap = QHash<QString, QString>;

// CSV export text → new entries in row order, mapped by the layout's rules. Throws
// CsvImportException "CSV-Datei ist leer.", "CSV-Datei zu gross (max. 5 MB)." or
// "CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich).". With a
// budget, rows are mapped as they are read and each entry is counted at once: the first entry
// beyond a limit throws ImportLimitExceeded before the rest of the text is read.
QList<VaultEntry> parseCsvEntries(const QString& text, CsvDialect dialect, ImportBudget* budget = nullptr);

CsvRowMap _rowToMap(const QStringList& header, const QStringList& row);

// The host of a URL without a leading "www."; none for an empty text, a URL without a host
// (one without a scheme has none) or one that does not parse.
std::optional<QString> hostFromUrl(const std::optional<QString>& url);

// The layout mappers: header names (lower-cased, trimmed) and data rows → entries.
QList<VaultEntry> _mapBitwarden(const QStringList& header, const QList<QStringList>& rows);
QList<VaultEntry> _mapKeePassCsv(const QStringList& header, const QList<QStringList>& rows);
QList<VaultEntry> _mapOnePassword(const QStringList& header, const QList<QStringList>& rows);
QList<VaultEntry> _mapGooglePasswords(const QStringList& header, const QList<QStringList>& rows);
QList<VaultEntry> _mapLastPass(const QStringList& header, const QList<QStringList>& rows);
QList<VaultEntry> _mapProtonPass(const QStringList& header, const QList<QStringList>& rows);

}  // namespace lockmere

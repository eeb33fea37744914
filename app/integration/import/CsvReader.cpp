#include "app/integration/import/CsvReader.h"

#include <utility>

namespace lockmere {

QList<QStringList> readCsvRows(QStringView text, CsvEscapes escapes) {
    QList<QStringList> rows;
    forEachCsvRow(text, escapes, [&rows](QStringList&& row) {
        rows.append(std::move(row));
        return true;
    });
    return rows;
}

void forEachCsvRow(QStringView text, CsvEscapes escapes, const std::function<bool(QStringList&& row)>& onRow) {
    const bool backslashEscapes = escapes == CsvEscapes::backslash;
    QStringList row;
    QString cell;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // True once the current record has begun (any character, separator or quote seen).
    bool recordStarted = false;
    while (i < n) {
        recordStarted = true;
        const QChar c = text[i];
        if (c == u'"' && cell.isEmpty()) {
            // Quoted cell (a quote that opens a cell; elsewhere a quote is a plain character).
            ++i;
            qsizetype runStart = i;
            while (i < n) {
                const QChar q = text[i];
                if (backslashEscapes && q == u'\\' && i + 1 < n && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
                    cell.append(text.mid(runStart, i - runStart));
                    cell.append(text[i + 1]);
                    i += 2;
                    runStart = i;
                    continue;
                }
                if (q == u'"') {
                    cell.append(text.mid(runStart, i - runStart));
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell.append(u'"');
                        i += 2;
                        runStart = i;
                        continue;
                    }
                    ++i;
                    runStart = -1;
                    break;
                }
                ++i;
            }
            if (runStart >= 0)  // unclosed quote: the rest of the text
                cell.append(text.mid(runStart, i - runStart));
            continue;
        }
        if (c == u',') {
            row.append(cell);
            cell.clear();
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            row.append(cell);
            cell.clear();
            if (!onRow(std::exchange(row, QStringList())))
                return;
            recordStarted = false;
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        // A run of plain characters up to the next separator, quote or line end.
        const qsizetype runStart = i;
        while (i < n) {
            const QChar d = text[i];
            if (d == u',' || d == u'"' || d == u'\r' || d == u'\n')
                break;
            ++i;
        }
        if (i == runStart) {  // a quote inside a cell: one literal character
            cell.append(text[i]);
            ++i;
        } else {
            cell.append(text.mid(runStart, i - runStart));
        }
    }
    if (recordStarted) {
        row.append(cell);
        onRow(std::move(row));
    }
}

}  // namespace lockmere

#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace lockmere {

// How a quote can stand inside a quoted cell.
enum class CsvEscapes {
    doubledQuotes,  // "" stands for one quote
    // Also \" for a quote and \\ for a backslash, as KeePass's 1.x CSV export writes them; a
    // backslash before any other character is an ordinary character.
    backslash,
};

// Splits CSV text into rows of text cells. Cells are separated by ",", may be enclosed in
// double quotes, and records end at CR LF, LF or a lone CR outside quotes (exporters write
// all three, depending on the program and the system); inside quotes every line end stays in
// the cell. Malformed quoting never fails: a quote inside an unquoted cell is an ordinary
// character, text after a closing quote is appended to the cell, and an unclosed quote runs
// to the end of the text. The end of the text after a final line end starts no row; a blank
// line in the middle is a row with one empty cell.
QList<QStringList> readCsvRows(QStringView text, CsvEscapes escapes = CsvEscapes::doubledQuotes);

// As readCsvRows, handing each row to `onRow` as soon as it ends instead of keeping them all;
// reading stops when `onRow` returns false.
void forEachCsvRow(QStringView text, CsvEscapes escapes, const std::function<bool(QStringList&& row)>& onRow);

}  // namespace lockmere

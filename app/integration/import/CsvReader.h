#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

namespace lockmere {

// Splits CSV text into rows of text cells. Cells are separated by ",", may be enclosed in
// double quotes (a doubled quote inside stands for one), and records end at CR LF only: a bare
// line feed or carriage return stays inside the cell. Malformed quoting never fails: a quote
// inside an unquoted cell is an ordinary character, text after a closing quote is appended to
// the cell, and an unclosed quote runs to the end of the text. The end of the text after a
// final CR LF starts no row; a blank line in the middle is a row with one empty cell.
QList<QStringList> readCsvRows(QStringView text);

}  // namespace lockmere

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lockmere {

// Largest import file (50 MiB); a file of exactly this size is accepted.
inline constexpr qint64 kMaxImportFileBytes = 52'428'800;

// "Datei zu groß (<MiB> MB). Maximal 50 MB erlaubt." with the size in MiB to one decimal.
QString importFileTooLargeText(qint64 bytes, const QString& prefix);

// None when the file at `path` has at most kMaxImportFileBytes bytes; otherwise the German
// text that refuses it ("Datei konnte nicht geprüft werden." when its length cannot be read).
std::optional<QString> _checkImportFileSize(const QString& path);

// The text of CSV file bytes: UTF-8 after a UTF-8 mark, UTF-16 after a UTF-16 mark, strict
// UTF-8, else Windows-1252 (which takes every byte, so in practice nothing is refused).
QString _decodeImportText(const QByteArray& bytes);

// Reads the whole file and decodes it with _decodeImportText. A read failure throws
// std::runtime_error.
QString _readImportText(const QString& path);

// As _readImportText, but reads in pieces and stops, returning none, as soon as the bytes read
// so far can only decode to more than `maxCharacters` UTF-16 code units; a longer file is
// never read whole. The decoded text itself may still be longer than `maxCharacters` (the
// caller checks it exactly).
std::optional<QString> _readImportText(const QString& path, qsizetype maxCharacters);

}  // namespace lockmere

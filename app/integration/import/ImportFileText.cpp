/*
 * Turns the bytes of a text import file into a QString without knowing the encoding beforehand.
 * The size check looks only at the file's metadata, so it can run before anything is read. Both
 * readers collect the bytes, pass them to _decodeImportText, which tries the encodings from the
 * strictest evidence to the loosest, and wipe the byte copy once the text exists. The reader with
 * a character limit also gives up early, on a lower bound of the decoded length.
 */
#include "app/integration/import/ImportFileText.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <openssl/crypto.h>

#include <stdexcept>

namespace lockmere {

namespace {

// Windows-1252 for the bytes 0x80-0x9F; the five bytes the code page leaves undefined keep
// their Latin-1 meaning.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Turns a decoding exception into none, so that the caller can go on to the next encoding.
std::optional<QString> strictUtf8(const char* data, qsizetype size) {
    try {
        return decodeUtf8Strict(data, size);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Expects at least the two bytes of the mark and skips them. An odd number of bytes after it
// cannot be UTF-16 and gives none. Little endian FF FE 41 00 has a = 0x41 and b = 0x00, which
// makes 0x0041, "A". Surrogates are copied without a check for pairs.
std::optional<QString> utf16(const QByteArray& bytes, bool littleEndian) {
    const qsizetype size = bytes.size() - 2;
    if (size % 2 != 0)
        return std::nullopt;
    QString text(size / 2, Qt::Uninitialized);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < size / 2; ++i) {
        const unsigned a = raw[2 * i];
        const unsigned b = raw[2 * i + 1];
        text[i] = QChar(static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b)));
    }
    return text;
}

QString windows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Only 0x80 to 0x9F go through the table, at indexes 0 to 31; any other byte is its own
        // code point, so 0xE4 becomes U+00E4.
        text[i] = QChar(byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

}  // namespace

// The size is shown in MiB: 78,643,200 bytes give "75.0".
QString importFileTooLargeText(qint64 bytes, const QString& prefix) {
    const double mib = static_cast<double>(bytes) / 1024.0 / 1024.0;
    return prefix + QString::number(mib, 'f', 1) + QStringLiteral(" MB). Maximal ") +
           QString::number(kMaxImportFileBytes / 1024 / 1024) + QStringLiteral(" MB erlaubt.");
}

std::optional<QString> _checkImportFileSize(const QString& path) {
    const QFileInfo info(path);
    // A missing path and a directory get the same text as an unreadable length.
    if (!info.exists() || !info.isFile())
        return QStringLiteral("Datei konnte nicht geprüft werden.");
    const qint64 size = info.size();
    if (size < 0)
        return QStringLiteral("Datei konnte nicht geprüft werden.");
    if (size > kMaxImportFileBytes)
        return importFileTooLargeText(size, QStringLiteral("Datei zu groß ("));
    return std::nullopt;
}

QString _decodeImportText(const QByteArray& bytes) {
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) {
        if (auto text = strictUtf8(bytes.constData() + 3, bytes.size() - 3))
            return *text;
    }
    if (bytes.size() >= 2 && ((raw[0] == 0xFF && raw[1] == 0xFE) || (raw[0] == 0xFE && raw[1] == 0xFF))) {
        if (auto text = utf16(bytes, raw[0] == 0xFF))
            return *text;
    }
    // Reached without a mark, or when the bytes after a mark did not decode. Strict UTF-8 has to
    // come before Windows-1252, which would accept the same bytes and turn each umlaut into two
    // characters.
    if (auto text = strictUtf8(bytes.constData(), bytes.size()))
        return *text;
    // Every byte has a meaning in this last step, so no file is refused here.
    return windows1252(bytes);
}

std::optional<QString> _readImportText(const QString& path, qsizetype maxCharacters) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes;
    // The fewest characters the bytes read so far can decode to, in any of the decodings:
    // UTF-16 after its mark takes two bytes per unit; UTF-8 at least one unit for each byte that
    // does not continue a sequence, and Windows-1252 one for every byte.
    qsizetype leadBytes = 0;
    bool utf16 = false;
    bool utf8Mark = false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            wipe(bytes);
            throw std::runtime_error(file.errorString().toStdString());
        }
        if (n == 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are left out. "ä" as C3 A4
            // counts one, though Windows-1252 would make two characters of it, so the count stays
            // a lower bound.
            if ((static_cast<unsigned char>(buffer[i]) & 0xC0) != 0x80)
                ++leadBytes;
        }
        bytes.append(buffer, static_cast<qsizetype>(n));
        const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
        // True only for the read that brings the total to two bytes or more, so the mark is judged
        // once, even if the first read returned a single byte. The UTF-8 mark below works the same
        // way with three.
        if (bytes.size() >= 2 && bytes.size() - n < 2)
            utf16 = (raw[0] == 0xFF && raw[1] == 0xFE) || (raw[0] == 0xFE && raw[1] == 0xFF);
        if (bytes.size() >= 3 && bytes.size() - n < 3)
            utf8Mark = raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF;
        // A UTF-8 mark is one lead byte that gives no character.
        const qsizetype fewest = utf16 ? (bytes.size() - 2) / 2 : leadBytes - (utf8Mark ? 1 : 0);
        // With a limit of 10, a UTF-16 file stops here once 24 bytes are in: (24 - 2) / 2 = 11.
        if (fewest > maxCharacters) {
            wipe(bytes);
            OPENSSL_cleanse(buffer, sizeof buffer);
            return std::nullopt;
        }
    }
    // The buffer still holds file text, possibly passwords. OPENSSL_cleanse is used because a
    // plain memset before the end of a function may be optimised away.
    OPENSSL_cleanse(buffer, sizeof buffer);
    QString text = _decodeImportText(bytes);
    wipe(bytes);
    return text;
}

QString _readImportText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, even after a failure, so only error() tells a cut-off
    // read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    QString text = _decodeImportText(bytes);
    wipe(bytes);
    return text;
}

}  // namespace lockmere

/*
 * Finds headers of an HTTP reply and turns its body into text and JSON. json() relies on text(),
 * and text() on header(), so the charset in the Content-Type also decides what the JSON parser
 * sees.
 */
#include "app/platform/network/HttpReply.h"

#include "app/platform/text/JsonLimits.h"

#include <QStringDecoder>

namespace lockmere {

std::optional<QByteArray> HttpReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// `Application/JSON; Charset="UTF-8"` gives the media type application/json and the charset UTF-8
// without quotes. A later charset parameter overwrites an earlier one.
QString HttpReply::text() const {
    QByteArray mediaType;
    QByteArray charset;
    if (const std::optional<QByteArray> contentType = header("Content-Type")) {
        const QList<QByteArray> parts = contentType->split(';');
        mediaType = parts.value(0).trimmed().toLower();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray part = parts[i].trimmed();
            const qsizetype eq = part.indexOf('=');
            if (eq > 0 && part.left(eq).trimmed().toLower() == "charset") {
                charset = part.mid(eq + 1).trimmed();
                if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                    charset = charset.mid(1, charset.size() - 2);
            }
        }
    }
    if (charset.isEmpty())
        charset = mediaType == "application/json" ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    QStringDecoder decoder(charset.constData());
    // A charset Qt does not know is read as Latin-1, where each byte is one character, so the
    // caller still gets text.
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

nlohmann::ordered_json HttpReply::json() const {
    // The limits are checked on this UTF-8 text first, so a body that breaks them never reaches
    // the parser.
    const std::string utf8 = text().toStdString();
    // Callers tell malformed bodies apart by this type.
    if (std::optional<std::string> violation = json::jsonLimitViolation(utf8))
        throw nlohmann::ordered_json::parse_error::create(101, 0, *violation, nullptr);
    return nlohmann::ordered_json::parse(utf8);
}

}  // namespace lockmere

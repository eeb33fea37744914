#include "app/entries/list/LowerCase.h"

namespace lockmere {

namespace {

bool needsFullConversion(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0x0130)
            return true;
    }
    return false;
}

inline char16_t lowerUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return static_cast<char16_t>(QChar::toLower(static_cast<char32_t>(c)));
}

}  // namespace

QString lowerCased(const QString& text) {
    if (needsFullConversion(text))
        return text.toLower();
    QString lower(text.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(lowerUnit(in[i].unicode()));
    return lower;
}

bool lowerCasedContains(const QString& text, const QString& lowerQuery) {
    if (needsFullConversion(text))
        return text.toLower().contains(lowerQuery);
    const qsizetype n = text.size();
    const qsizetype m = lowerQuery.size();
    const QChar* chars = text.constData();
    const QChar* query = lowerQuery.constData();
    for (qsizetype start = 0; start + m <= n; ++start) {
        qsizetype j = 0;
        while (j < m && lowerUnit(chars[start + j].unicode()) == query[j].unicode())
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

}  // namespace lockmere

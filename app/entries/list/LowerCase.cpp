/*
 * Lower-cases text one UTF-16 unit at a time where that gives the same result as QString::toLower,
 * and falls back to toLower otherwise. lowersAsAWhole makes that choice for the copy and for the
 * search.
 */
#include "app/entries/list/LowerCase.h"

namespace lockmere {

bool lowersAsAWhole(const QString& text) {
    // No early exit: the loop then runs on many units at a time.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    bool found = false;
    // 0xD83D and 0xDE00, the two halves of a pair, both mask to 0xD800.
    for (qsizetype i = 0; i < text.size(); ++i)
        found |= (units[i] & 0xF800) == 0xD800 || units[i] == 0x0130;
    return found;
}

QString lowerCased(const QString& text) {
    if (lowersAsAWhole(text))
        return text.toLower();
    QString lower(text.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(lowerUnit(in[i].unicode()));
    return lower;
}

bool lowerCasedContains(const QString& text, const QString& lowerQuery) {
    if (lowersAsAWhole(text))
        return text.toLower().contains(lowerQuery);
    const qsizetype n = text.size();
    const qsizetype m = lowerQuery.size();
    const QChar* chars = text.constData();
    const QChar* query = lowerQuery.constData();
    // An empty query matches at once, even in empty text. The query must already be lower case,
    // since the text side alone is folded.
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

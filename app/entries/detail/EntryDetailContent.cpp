/*
 * Holds the rules of the entry detail screen that need no widgets: which sections appear, how
 * times and hidden values read, which link a custom field opens and when a typed title counts as
 * confirmation. The functions keep no state and work on their arguments alone, apart from the
 * local time zone used for timestamps.
 */
#include "app/entries/detail/EntryDetailContent.h"

#include "app/entries/fields/FieldTypeInfo.h"

#include <QDateTime>

#include <algorithm>

namespace lockmere {

// Most optional fields count as soon as they are set, even to an empty string; notes also need
// text. Callers may dereference the optional behind a listed section without checking it again.
QList<DetailSection> detailSections(const VaultEntry& entry) {
    QList<DetailSection> sections{DetailSection::header};
    if (!entry.tags.isEmpty())
        sections.append(DetailSection::tags);
    if (entry.username)
        sections.append(DetailSection::username);
    if (entry.email)
        sections.append(DetailSection::email);
    if (entry.password)
        sections.append(DetailSection::password);
    if (entry.website)
        sections.append(DetailSection::website);
    if (entry.otp)
        sections.append(DetailSection::otp);
    if (entry.notes && !entry.notes->isEmpty())
        sections.append(DetailSection::notes);
    if (!entry.customFields.isEmpty())
        sections.append(DetailSection::customFields);
    sections.append(DetailSection::footer);
    return sections;
}

QString formatEntryTimestamp(qint64 msSinceEpoch) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Pads to two digits with a zero, so 7 becomes "07" and a time reads 07:04.
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(date.day()) + QLatin1Char('.') + two(date.month()) + QLatin1Char('.') + QString::number(date.year()) +
           QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

// size() counts UTF-16 units, so an emoji outside the basic plane yields two bullets.
QString maskedText(const QString& value, int maxBullets) {
    return QString(std::min<qsizetype>(value.size(), maxBullets), QChar(0x2022));
}

bool customFieldHasOpenButton(const CustomField& field) { return fieldTypeInfo(field.type).isLink && !field.hidden; }

std::optional<QUrl> customFieldLink(const CustomField& field) {
    QString text;
    switch (field.type) {
        case FieldType::url:
            text =
                field.value.startsWith(QStringLiteral("http://")) || field.value.startsWith(QStringLiteral("https://"))
                    ? field.value
                    : QStringLiteral("https://") + field.value;
            break;
        case FieldType::email:
            text = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(field.value, "@"));
            break;
        case FieldType::phone:
            // Keeps the leading plus of international numbers; "+49 30" becomes "tel:+49%2030".
            text = QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(field.value, "+"));
            break;
        default:
            return std::nullopt;
    }
    // Strict parsing rejects malformed text instead of repairing it, and the caller then gets no
    // link.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// "Bank " matches "bank", but spaces inside the title still have to agree.
bool titleConfirmationMatches(const QString& typed, const QString& title) {
    return typed.trimmed().toLower() == title.trimmed().toLower();
}

}  // namespace lockmere

/*
 * Builds CSV text in memory, one record per entry in the order given, without touching a file.
 * Helpers first flatten lists and optional values into one text per cell; quoting comes last, so
 * it covers every cell of an entry whatever its source. Counting the seeds is separate, so a
 * caller can ask about them before building.
 */
#include "app/integration/export/BitwardenCsv.h"

#include "app/integration/export/OtpauthUri.h"

#include <QDateTime>
#include <QStringList>

namespace lockmere {

namespace {

// Quoted only when the cell holds a comma, a quote, CR or LF; inner quotes doubled.
QString csvCell(const QString& value) {
    const bool needsQuotes = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                             value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b,c becomes "a""b,c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString fieldsText(const QList<CustomField>& fields) {
    QStringList lines;
    for (const CustomField& field : fields)
        lines.append(field.label + QStringLiteral(": ") + (field.hidden ? QStringLiteral("***") : field.value));
    // The fields "PIN" = 12 and a hidden "Key" give the two lines "PIN: 12" and "Key: ***"; the
    // line break between them later makes csvCell quote the cell.
    return lines.join(QLatin1Char('\n'));
}

// An empty user name counts as missing and falls back to the e-mail address.
QString loginUsername(const VaultEntry& entry) {
    if (entry.username && !entry.username->isEmpty())
        return *entry.username;
    return entry.email.value_or(QString());
}

// Only an absent value gives an empty cell; 0 is a real time and is written as the start of 1970
// in UTC.
QString passwordChangedText(const std::optional<qint64>& ms) {
    if (!ms)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

}  // namespace

QString buildBitwardenCsv(const QList<VaultEntry>& entries, bool includeTotpSeeds) {
    QStringList records{
        QStringLiteral("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                       "login_password,login_totp,password_changed_at")};
    for (const VaultEntry& entry : entries) {
        // The cells follow the header's columns by position alone, so a column added or moved in
        // one list must change in the other.
        const QStringList cells{
            entry.category.value_or(QString()),
            entry.favorite ? QStringLiteral("1") : QStringLiteral("0"),
            QStringLiteral("login"),
            entry.title,
            entry.notes.value_or(QString()),
            fieldsText(entry.customFields),
            QStringLiteral("0"),
            entry.website.value_or(QString()),
            loginUsername(entry),
            entry.password.value_or(QString()),
            includeTotpSeeds ? buildOtpauthUri(entry) : QString(),
            passwordChangedText(entry.passwordChangedAt),
        };
        QStringList row;
        for (const QString& cell : cells)
            row.append(csvCell(cell));
        records.append(row.join(QLatin1Char(',')));
    }
    return records.join(QStringLiteral("\r\n"));
}

int countTotpEntries(const QList<VaultEntry>& entries) {
    int count = 0;
    for (const VaultEntry& entry : entries) {
        if (entry.otp)
            ++count;
    }
    return count;
}

}  // namespace lockmere

/*
 * Turns each version text into a list of numbers and compares the lists from the left; the first
 * part that differs decides.
 */
#include "app/integration/update/VersionCompare.h"

#include <QList>
#include <QStringList>

namespace lockmere {

namespace {

QList<qint64> parts(const QString& version) {
    qsizetype end = version.size();
    // The earlier mark wins: in "1.8+5-a" the "-" first sets the end to 5, then the "+" lowers it
    // to 3.
    for (const QChar cut : {QLatin1Char('-'), QLatin1Char('+')}) {
        if (const qsizetype at = version.indexOf(cut); at >= 0 && at < end)
            end = at;
    }
    QList<qint64> numbers;
    for (const QString& piece : version.left(end).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        numbers.append(ok ? value : 0);
    }
    return numbers;
}

}  // namespace

int compareVersions(const QString& a, const QString& b) {
    const QList<qint64> left = parts(a);
    const QList<qint64> right = parts(b);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        // The shorter list is padded with 0.
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace lockmere

/*
 * Ranks breach results for display and shortens their counts to a readable number. Each count maps
 * to a rank from 0 to 2, and only within rank 0 does the count itself decide, so two failed
 * results compare equal and std::sort may leave them in either order.
 */
#include "app/entries/breach/BreachResult.h"

#include <algorithm>

namespace lockmere {

namespace {

int rankOf(qint64 count) {
    if (count > 0)
        return 0;
    return count == 0 ? 1 : 2;
}

// n / divisor with one decimal, computed in integers so that exact halves round up.
QString oneDecimal(qint64 n, qint64 divisor) {
    // Adds half a tenth before dividing: 1250 by 1000 gives (1250 + 50) / 100 = 13, shown as 1.3,
    // while 1249 gives 12.
    const qint64 tenths = (n + divisor / 20) / (divisor / 10);
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

}  // namespace

int compareBreachResults(const BreachResult& a, const BreachResult& b) {
    const int rankA = rankOf(a.count);
    const int rankB = rankOf(b.count);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    if (rankA == 0 && a.count != b.count)
        return a.count > b.count ? -1 : 1;
    return 0;
}

void sortBreachResults(QList<BreachResult>& results) {
    std::sort(results.begin(), results.end(),
              [](const BreachResult& a, const BreachResult& b) { return compareBreachResults(a, b) < 0; });
}

QString formatBreachCount(qint64 n) {
    if (n > 999'999)
        return oneDecimal(n, 1'000'000) + QStringLiteral(" Mio.");
    if (n < 1'000)
        return QString::number(n);
    return oneDecimal(n, 1'000) + QLatin1Char('k');
}

}  // namespace lockmere

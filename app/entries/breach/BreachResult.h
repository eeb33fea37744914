#pragma once

#include "app/core/model/VaultEntry.h"

#include <QList>
#include <QString>

namespace lockmere {

// The outcome of one looked-up password, kept only in the breach check screen's memory.
struct BreachResult {
    VaultEntry entry;
    qint64 count = 0;  // -1 the check failed, 0 not found, n > 0 found n times
    int strength = 0;  // passwordStrength of the password, 0..4
};

// Order of a finished run: found results first (most frequent first), then those not found,
// then the failed ones. Negative when `a` comes first, positive when `b` does, 0 when equal.
int compareBreachResults(const BreachResult& a, const BreachResult& b);
void sortBreachResults(QList<BreachResult>& results);

// The number on a found card: "999", "1.2k", "2.5 Mio." (a decimal point, halves rounded up).
QString formatBreachCount(qint64 n);

}  // namespace lockmere

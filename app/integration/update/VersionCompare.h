#pragma once

#include <QString>

namespace lockmere {

// Compares two version texts part by part ("1.10" > "1.9", "1.8" == "1.8.0"); anything from
// the first "-" or "+" on is ignored and a part that is not a number counts as 0.
// -1 when a is lower than b, 0 when equal, 1 when higher.
int compareVersions(const QString& a, const QString& b);

}  // namespace lockmere

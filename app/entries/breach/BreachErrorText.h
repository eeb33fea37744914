#pragma once

#include <QString>

namespace lockmere {

// Kinds of failure of a breach check run as a whole (single lookups never fail: they count -1).
enum class BreachFailure { timeout, clientFailed, formatError, connection, other };

// The German text shown in the screen's error box.
QString breachErrorText(BreachFailure failure);

}  // namespace lockmere

#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Warning lines of the entries module's failures ("<operation> failed: <type> (<kind>)").
Q_DECLARE_LOGGING_CATEGORY(lcEntries)

}  // namespace lockmere

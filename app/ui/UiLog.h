#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Warning lines of the toolkit's failures ("<operation> failed: <type> (<kind>)").
Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace lockmere

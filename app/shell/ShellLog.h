#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Warning lines of the shell module's failures ("<operation> failed: <type> (<kind>)").
Q_DECLARE_LOGGING_CATEGORY(lcShell)

}  // namespace lockmere

#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Warning lines of the sync module's failures ("<operation> failed: <type> (<kind>)").
Q_DECLARE_LOGGING_CATEGORY(lcSync)

}  // namespace lockmere

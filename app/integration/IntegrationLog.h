#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Warning lines of the updater and the export ("<operation> failed: <type> (<kind>)").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcExport)

}  // namespace lockmere

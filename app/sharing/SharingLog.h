#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Debug lines of the sharing flows ("<operation> failed: <error>").
Q_DECLARE_LOGGING_CATEGORY(lcSharing)

}  // namespace lockmere

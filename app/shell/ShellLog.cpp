/*
 * Defines the `lockmere.shell` logging category, the name Qt's logging filter rules match.
 */
#include "app/shell/ShellLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcShell, "lockmere.shell")

}  // namespace lockmere

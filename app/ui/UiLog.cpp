/*
 * Defines the lcUi category under the name "lockmere.ui".
 */
#include "app/ui/UiLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcUi, "lockmere.ui")

}  // namespace lockmere

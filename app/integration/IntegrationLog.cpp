/*
 * Holds the single definition of each category declared in the header; the quoted names are what
 * Qt's logging filter rules match.
 */
#include "app/integration/IntegrationLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcUpdate, "lockmere.update")
Q_LOGGING_CATEGORY(lcExport, "lockmere.export")

}  // namespace lockmere

/*
 * Defines the one logging category that the sync module's failure lines use.
 */
#include "app/sync/SyncLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcSync, "lockmere.sync")

}  // namespace lockmere

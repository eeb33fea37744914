/*
 * Defines the logging category that the header declares, named "lockmere.entries".
 */
#include "app/entries/EntriesLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcEntries, "lockmere.entries")

}  // namespace lockmere

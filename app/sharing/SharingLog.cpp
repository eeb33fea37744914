/*
 * Defines the category object behind lcSharing, which the sharing code logs through.
 */
#include "app/sharing/SharingLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcSharing, "lockmere.sharing")

}  // namespace lockmere

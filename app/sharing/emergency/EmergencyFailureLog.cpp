/*
 * Forwards to the program-wide logger with the sharing log category, turning the operation name
 * from Latin-1 into a QString.
 */
#include "app/sharing/emergency/EmergencyFailureLog.h"

#include "app/core/errors/FailureLog.h"
#include "app/sharing/SharingLog.h"

namespace lockmere::emergency {

void logFailure(const char* operation, std::exception_ptr failure) {
    lockmere::logFailure(lcSharing(), QString::fromLatin1(operation), failure);
}

}  // namespace lockmere::emergency

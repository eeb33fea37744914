#pragma once

// The emergency exceptions (EmergencyServiceException and, deriving from it,
// EmergencyNetworkException and EmergencyKeypairException with EmergencyKeypairError) are declared
// with the other exception types; the emergency code names them through this header. A handler of
// EmergencyServiceException catches all three.
#include "app/core/errors/Exceptions.h"

#pragma once

// The emergency exceptions (EmergencyServiceException, EmergencyNetworkException,
// EmergencyKeypairException with EmergencyKeypairError) are still declared with the other
// exception types; the emergency code names them through this header. Until they derive from
// one base, a handler that means "any emergency failure" catches all three.
#include "app/core/errors/Exceptions.h"

#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/integration/import/kdbx/KdbxHeader.h"

#include <qcorotask.h>

namespace lockmere {

// Runs the key transformation of a database (kdbxTransformKey) on a worker thread of its own,
// so that the event loop keeps running during the seconds it may take; falls back to the
// calling thread when no thread can be started. Failures of the transformation reach the
// caller.
QCoro::Task<SecureBytes> transformKdbxKeyInBackground(KdbxKdfParams kdf, SecureBytes compositeKey);

}  // namespace lockmere

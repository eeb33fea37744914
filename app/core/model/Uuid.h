#pragma once

#include <QString>

namespace lockmere {

// A random UUID version 4 from the secure random source: lower-case hex, 36 characters with dashes.
QString newUuidV4();

}  // namespace lockmere

#pragma once

#include "app/core/model/VaultData.h"

namespace lockmere::bench {

// A vault of `count` login entries of typical length; the first `withCodes` have a TOTP
// configuration.
VaultData vaultWith(int count, int withCodes);

}  // namespace lockmere::bench

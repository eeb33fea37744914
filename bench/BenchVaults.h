#pragma once

#include "app/core/model/VaultData.h"

namespace lockmere::bench {

// A vault of `count` login entries of typical length; the first `withCodes` have a TOTP
// configuration.
VaultData vaultWith(int count, int withCodes);

// `count` logins on count / 5 sites (example<n>.org): each site has five entries, one of them on a
// subdomain (login.), the others on www.
VaultData loginsOnSites(int count);

}  // namespace lockmere::bench

#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/entries/otp/TotpAlgorithm.h"

#include <QString>

#include <cstdint>

namespace lockmere {

// RFC 4226 code: HMAC of the counter (8 bytes, most significant first) under `key`, dynamic
// truncation to 31 bits, modulo 10^digits (6 when digits is 0 or less), written in decimal and
// padded on the left with "0" to `digits` characters. An empty key throws OtpCodeException.
QString hotpCode(const SecureBytes& key, std::uint64_t counter, qint64 digits, TotpHash hash);

}  // namespace lockmere

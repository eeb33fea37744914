#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QStringView>

namespace lockmere {

// Decodes a TOTP secret as Base32 (RFC 4648 alphabet A-Z, 2-7). The text is upper-cased and
// padded with "=" to a multiple of 8 characters; decoding stops at the first "=", and bits
// that do not fill a whole byte are dropped. Any character other than A-Z, 2-7 and "=" (a
// space, a hyphen, 0, 1, 8, 9) throws OtpCodeException. An empty text gives an empty key.
SecureBytes decodeBase32(QStringView secret);

}  // namespace lockmere

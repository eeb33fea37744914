#pragma once

#include <QStringView>

namespace lockmere {

enum class TotpHash { sha1, sha256, sha512 };

// The hash of a TOTP configuration's free-text algorithm: upper-cased, exactly "SHA256" or
// "SHA512" select those; anything else ("SHA1", "SHA-256", "", "MD5") selects SHA-1.
TotpHash totpAlgorithm(QStringView algorithm);

}  // namespace lockmere

/*
 * Picks the hash by comparing upper-cased text, so "sha256" matches too, while surrounding spaces
 * are not trimmed and select SHA-1.
 */
#include "app/entries/otp/TotpAlgorithm.h"

#include <QString>

namespace lockmere {

TotpHash totpAlgorithm(QStringView algorithm) {
    const QString name = algorithm.toString().toUpper();
    if (name == u"SHA256")
        return TotpHash::sha256;
    if (name == u"SHA512")
        return TotpHash::sha512;
    return TotpHash::sha1;
}

}  // namespace lockmere

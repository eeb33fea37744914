#include "app/core/biometric/BiometricAuthProof.h"

#include <openssl/crypto.h>

namespace lockmere {

bool BiometricAuthProof::isSameProof(const BiometricAuthProof& other) const noexcept {
    if (issuedAtMs_ != other.issuedAtMs_ || token_.size() != other.token_.size())
        return false;
    return CRYPTO_memcmp(token_.constData(), other.token_.constData(),
                         static_cast<std::size_t>(token_.size()) * sizeof(QChar)) == 0;
}

QString BiometricAuthProof::toString() const {
    // Date-time as year-month-day hours:minutes:seconds.milliseconds in local time; the clock
    // has millisecond resolution, so there are never microseconds to add.
    return QStringLiteral("BiometricAuthProof(") + token_.left(8) + QChar(0x2026) + QStringLiteral(", issuedAt: ") +
           issuedAt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(")");
}

}  // namespace lockmere

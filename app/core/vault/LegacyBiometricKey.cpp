/*
 * Stores a key as Base64 text in the protected store's legacy biometric entry, and does nothing
 * when biometric unlock is off.
 */
#include "app/core/vault/LegacyBiometricKey.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/crypto/Wipe.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"

namespace lockmere {

QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key) {
    const bool enabled = co_await BiometricKeyService::isEnabled();
    if (!enabled)
        co_return;
    QByteArray base64 = key.toBase64();
    key.clear();
    QString text = QString::fromLatin1(base64);
    wipe(base64);
    // The text is wiped on both ways out, and a failed write still reaches the caller.
    try {
        co_await Platform::protectedStore().write(BiometricKeyService::legacyKeyEntry(), text);
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
}

}  // namespace lockmere

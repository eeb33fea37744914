/*
 * Reads and removes company vault keys in the protected store, one entry per vault id. Neither
 * function lets a std::exception out, so a caller of readFirmKey cannot tell a missing key from an
 * unreadable one.
 */
#include "app/core/vault/FirmKeys.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/vault/VaultLog.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"

#include <exception>

namespace lockmere {

QCoro::Task<std::optional<SecureBytes>> readFirmKey(QString vaultId) {
    std::optional<QString> stored;
    try {
        const QString entry = QStringLiteral("lockmere_firm_key_") + vaultId;
        stored = co_await Platform::protectedStore().read(entry);
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("readFirmKey"), e);
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    try {
        // The decoded bytes and the stored text are wiped once the key is held in SecureBytes; a
        // text that does not decode is wiped too and gives none, without a log entry.
        QByteArray bytes = decodeBase64Strict(*stored, "firm key");
        SecureBytes key = SecureBytes::fromByteArray(bytes);
        wipe(bytes);
        wipe(*stored);
        co_return key;
    } catch (const std::exception&) {
        wipe(*stored);
        co_return std::nullopt;
    }
}

QCoro::Task<void> deleteFirmKey(QString vaultId) {
    try {
        // The entry name must be built as in readFirmKey.
        co_await Platform::protectedStore().remove(QStringLiteral("lockmere_firm_key_") + vaultId);
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("deleteFirmKey"), e);
    }
}

}  // namespace lockmere

/*
 * Defines the vault log category with warning as its default threshold, which keeps debug lines
 * off.
 */
#include "app/core/vault/VaultLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcVaultService, "lockmere.vault", QtWarningMsg)

}  // namespace lockmere

#include "app/core/vault/VaultLog.h"

namespace lockmere {

Q_LOGGING_CATEGORY(lcVaultService, "VaultService", QtWarningMsg)

}  // namespace lockmere

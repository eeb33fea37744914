#pragma once

#include <QLoggingCategory>

namespace lockmere {

// Diagnostic lines of the vault service. Off unless enabled with QT_LOGGING_RULES
// ("lockmere.vault.debug=true"); they never carry key material, passwords or codes.
Q_DECLARE_LOGGING_CATEGORY(lcVaultService)

}  // namespace lockmere

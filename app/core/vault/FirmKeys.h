#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The keys of company vaults that earlier versions kept in protected storage, one entry per vault.

// The stored key of company vault `vaultId`, or none (also when it cannot be read).
QCoro::Task<std::optional<SecureBytes>> readFirmKey(QString vaultId);
// Removes the stored key of a company vault; failures are logged only.
QCoro::Task<void> deleteFirmKey(QString vaultId);

}  // namespace lockmere

#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QStringList>

namespace lockmere {

// The names of the vaults among `records` whose file on this device has no recovery slot (a
// vault created after recovery was switched on, or one that cannot be read): the recovery code
// neither opens nor resets them.
QStringList vaultsWithoutRecovery(const QList<VaultRecord>& records);

}  // namespace lockmere

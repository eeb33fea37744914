#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QString>

#include <qcorotask.h>

namespace lockmere {

class VaultService;

// Creates company vaults. The vault core only knows this interface; the side that talks to the
// own cloud (registration at the backend, upload) provides it.
class FirmVaultCreator {
public:
    virtual ~FirmVaultCreator() = default;

    // Registers, writes and adds the company vault `name` to `vault`; fails with the reason shown
    // to the user.
    virtual QCoro::Task<VaultRecord> createFirmVault(VaultService& vault, QString name) = 0;

protected:
    FirmVaultCreator() = default;
    FirmVaultCreator(const FirmVaultCreator&) = default;
    FirmVaultCreator& operator=(const FirmVaultCreator&) = default;
};

}  // namespace lockmere

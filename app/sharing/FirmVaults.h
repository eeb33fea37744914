#pragma once

#include "app/core/vault/FirmVaultCreator.h"

namespace lockmere {

class SharingCloud;

// Company vaults: registered at the own cloud, written here with one owner slot for the signed-in
// account, kept unlocked in the background and uploaded once. What can be checked before the
// backend is asked (sign-in, user id, key parameters, registry room, name) is checked first, so
// that a refusal leaves nothing behind on either side.
class FirmVaults final : public FirmVaultCreator {
public:
    explicit FirmVaults(SharingCloud& cloud) : cloud_(cloud) {}

    QCoro::Task<VaultRecord> createFirmVault(VaultService& vault, QString name) override;

private:
    SharingCloud& cloud_;
};

}  // namespace lockmere
